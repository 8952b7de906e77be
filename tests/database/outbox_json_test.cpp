// The intake reader and the writers of the outbox records.

#include <gtest/gtest.h>

#include "database/outbox_json.hpp"
#include "database/outbox_fixture.hpp"
#include "support/database_fixture.hpp"

namespace pdv::database {
namespace {

using Json = nlohmann::json;

// The order matters: it is the element order of the array form. There are 14 names, with payload
// at index 4 and idempotencyKey last at index 13, and the code below relies on those positions.
const char* const kKeys[] = {"eventId",  "aggregateId", "aggregateType", "eventType", "payload",
                             "tenantId", "companyId",   "businessUnitId", "terminalId", "userId",
                             "deviceId", "occurredAt",  "createdAt",     "idempotencyKey"};

// Each text value carries the name of its own key, so a value that lands in the wrong field shows
// up in the comparison.
Json full_object() {
  Json object = Json::object();
  for (const char* key : kKeys) object[key] = std::string("v-") + key;
  object["payload"] = Json{{"b", 1}, {"a", nullptr}};
  return object;
}

Json full_array() {
  Json array = Json::array();
  for (const char* key : kKeys) array.push_back(std::string("v-") + key);
  // Index 4 is the payload, the one field that may hold any JSON value, null included.
  array[4] = nullptr;
  return array;
}

TEST(SyncEventInputReader, ReadsBothFormsIntoTheFieldsInOrder) {
  Json object = full_object();
  // Keys that the reader does not know are ignored here, unlike in the Payer attempt reader, which
  // refuses them.
  object["extra"] = Json::array();
  auto from_object = sync_event_input_reader().from_json(object);
  ASSERT_TRUE(from_object) << from_object.error();
  EXPECT_EQ(from_object->event_id, "v-eventId");
  EXPECT_EQ(from_object->aggregate_id, "v-aggregateId");
  EXPECT_EQ(from_object->business_unit_id, "v-businessUnitId");
  EXPECT_EQ(from_object->idempotency_key, "v-idempotencyKey");
  EXPECT_EQ(from_object->payload, (Json{{"a", nullptr}, {"b", 1}}));

  auto from_array = sync_event_input_reader().from_json(full_array());
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array->aggregate_type, "v-aggregateType");
  EXPECT_EQ(from_array->device_id, "v-deviceId");
  EXPECT_TRUE(from_array->payload.is_null());
}

TEST(SyncEventInputReader, Refusals) {
  // Builds a new full object on each call, so removing a key for one case does not affect the
  // others.
  auto without = [](const char* key) {
    Json object = full_object();
    object.erase(key);
    return object;
  };
  Json renamed = without("eventId");
  // Key names are matched by exact case. "EventId" is therefore just another unknown key, and the
  // refusal is about the absent eventId.
  renamed["EventId"] = "x";
  // With two wrong fields the reader stops at one error, the one for companyId, and does not
  // collect both.
  Json wrong_kinds = full_object();
  wrong_kinds["companyId"] = 5;
  wrong_kinds["userId"] = nullptr;
  // A null is not treated as an absent key: the message is about the type, not about a missing
  // field.
  Json null_text = full_object();
  null_text["tenantId"] = nullptr;
  Json short_array = full_array();
  // Removes the last of the 14 elements. Thirteen elements are refused for being too few, and the
  // fifteenth added below for being too many, each with its own wording.
  short_array.erase(13);
  Json long_array = full_array();
  long_array.push_back("extra");
  Json wrong_element = full_array();
  wrong_element[0] = true;

  struct Case {
    Json value;
    std::string message;
  };
  const Case cases[] = {
      {Json::object(), "missing field `eventId`"},
      {without("payload"), "missing field `payload`"},
      {without("idempotencyKey"), "missing field `idempotencyKey`"},
      {renamed, "missing field `eventId`"},
      {wrong_kinds, "invalid type: integer `5`, expected a string"},
      {null_text, "invalid type: null, expected a string"},
      {short_array, "invalid length 13, expected struct SyncEventInput with 14 elements"},
      {long_array, "invalid length 15, expected fewer elements in array"},
      {wrong_element, "invalid type: boolean `true`, expected a string"},
      {Json("x"), "invalid type: string \"x\", expected struct SyncEventInput"},
      {Json(nullptr), "invalid type: null, expected struct SyncEventInput"},
  };
  for (const Case& c : cases) {
    auto read = sync_event_input_reader().from_json(c.value);
    ASSERT_FALSE(read) << c.value.dump();
    // The texts are compared whole, so any change in the reader's wording breaks these cases.
    EXPECT_EQ(read.error(), c.message) << c.value.dump();
  }
}

TEST(OutboxWriters, SyncEventHasEveryKeyInOrderWithNullsForAbsentTexts) {
  SyncEvent event;
  event.event_id = "e1";
  event.aggregate_id = "a1";
  event.aggregate_type = "Sale";
  event.event_type = "SALE_COMPLETED";
  // The keys arrive as z, a and are written as a, z, and 10.0 keeps its decimal part.
  event.payload = Json::parse(R"({"z":10.0,"a":"é\"\\"})");
  event.tenant_id = "t";
  event.company_id = "c";
  event.business_unit_id = "u";
  event.terminal_id = "term";
  event.user_id = "user";
  event.device_id = "d";
  event.occurred_at = "o";
  event.created_at = "cr";
  event.idempotency_key = "k";
  event.sequence = 7;
  event.attempts = 2;
  event.status = "FAILED";
  // Two of the four optional texts are set and two are not. The unset lastAttemptAt and
  // nextAttemptAt must appear as null and not be left out.
  event.last_error = "erro";
  event.conflict_code = "OUT_OF_ORDER";
  EXPECT_EQ(sync_event_to_json(event),
            R"({"eventId":"e1","aggregateId":"a1","aggregateType":"Sale","eventType":"SALE_COMPLETED",)"
            R"("payload":{"a":"é\"\\","z":10.0},"tenantId":"t","companyId":"c","businessUnitId":"u",)"
            R"("terminalId":"term","userId":"user","deviceId":"d","occurredAt":"o","createdAt":"cr",)"
            R"("idempotencyKey":"k","sequence":7,"attempts":2,"status":"FAILED","lastError":"erro",)"
            R"("lastAttemptAt":null,"nextAttemptAt":null,"conflictCode":"OUT_OF_ORDER"})");
  EXPECT_EQ(sync_events_to_json({}), "[]");
}

TEST(OutboxWriters, SyncStatus) {
  EXPECT_EQ(sync_status_to_json(SyncStatus{}),
            R"({"pending":0,"failed":0,"deadLetter":0,"lastSyncedAt":null,"lastAttemptAt":null})");
  // The values are positional: pending, failed, dead letter, last synced, last attempt. Different
  // counts and times reveal a swap.
  EXPECT_EQ(sync_status_to_json({3, 1, 2, "2024-01-01 00:00:00", "2024-01-02 00:00:00"}),
            R"({"pending":3,"failed":1,"deadLetter":2,"lastSyncedAt":"2024-01-01 00:00:00",)"
            R"("lastAttemptAt":"2024-01-02 00:00:00"})");
}

TEST(OutboxWriters, StoredPayloadComesBackAsItWasStored) {
  pdv::testing::StartedDatabase started;
  SyncEventInput event = outbox_testing::make_event("e1", "k1");
  // Goes through the project's own text parser, so this follows a payload from received text to
  // stored column to outgoing record. On the way 1.50 becomes 1.5 while 10.0 stays 10.0.
  event.payload = text::parse_json_text(R"({ "b" : [1.50, 10.0, 18446744073709551615], "a" : {"y":null,"x":"ç"} })").value();
  ASSERT_TRUE(insert_sync_event(started.state(), event, std::nullopt));
  const std::string stored =
      started.connection().query_value<std::string>("SELECT payload_json FROM sync_events").value();
  EXPECT_EQ(stored, R"({"a":{"x":"ç","y":null},"b":[1.5,10.0,18446744073709551615]})");
  // The event was just taken in as pending with no next attempt time, so it is already due.
  auto due = read_due_sync_events(started.state(), 1);
  ASSERT_TRUE(due) << due.error();
  const std::string written = sync_events_to_json(*due);
  // The key before the stored text and the comma after it pin both ends, so the record must
  // contain exactly the stored payload and not a longer one that merely starts with it.
  EXPECT_NE(written.find(R"("payload":)" + stored + ","), std::string::npos) << written;
}

}  // namespace
}  // namespace pdv::database
