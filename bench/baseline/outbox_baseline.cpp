/*
 * Takes single events into sync_events, fills that table with a fixed mix of rows, and reads back
 * the rows that are due, all through hand-bound SQLite statements. The intake and the filling
 * share the counter row in sync_sequence: both leave it at the highest sequence handed out, so an
 * event taken in after a fill continues the numbering. The reader relies on the status and
 * next_attempt_at values that the filling writes. The statement objects borrow the connection,
 * which must stay open for as long as they live.
 */
#include "baseline/outbox_baseline.hpp"

#include "sample/sample_event.hpp"
#include "support/raw_sqlite.hpp"

namespace pdv::bench {

EventRecord event_record_from_arguments(const nlohmann::json& event) {
  // at() throws for an absent key and get() for a value that is not a string, so an incomplete
  // event never becomes a record. The initializer below is positional: nearly all fields are
  // strings, so two swapped entries would still compile.
  auto text = [&](const char* key) { return event.at(key).get<std::string>(); };
  return EventRecord{text("eventId"),        text("aggregateId"), text("aggregateType"), text("eventType"),
                     event.at("payload"),    text("tenantId"),    text("companyId"),     text("businessUnitId"),
                     text("terminalId"),     text("userId"),      text("deviceId"),      text("occurredAt"),
                     text("createdAt"),      text("idempotencyKey")};
}

// The ?n numbers are the contract with enqueue(). In the event insert the aggregate type is ?8 and
// the id ?9, the reverse of their order in EventRecord.
EnqueueByHand::EnqueueByHand(sqlite3* db)
    : db_(db),
      lookup_(std::make_unique<raw::Statement>(db, "SELECT sequence FROM sync_events WHERE idempotency_key = ?1")),
      advance_(std::make_unique<raw::Statement>(
          db, "UPDATE sync_sequence SET last_sequence = last_sequence + 1 WHERE singleton = 1")),
      read_counter_(std::make_unique<raw::Statement>(db, "SELECT last_sequence FROM sync_sequence WHERE singleton = 1")),
      insert_(std::make_unique<raw::Statement>(
          db,
          "INSERT INTO sync_events(id, tenant_id, company_id, business_unit_id, terminal_id, user_id, device_id, "
          "aggregate_type, aggregate_id, event_type, direction, status, payload_json, idempotency_key, occurred_at, "
          "created_at, sequence) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'OUTBOUND', 'PENDING', ?11, ?12, "
          "?13, ?14, ?15)")),
      aggregate_(std::make_unique<raw::Statement>(
          db,
          "INSERT INTO offline_aggregate_state(aggregate_type, aggregate_id, payload_json) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(aggregate_type, aggregate_id) DO UPDATE SET payload_json = excluded.payload_json, "
          "updated_at = CURRENT_TIMESTAMP")) {}

// Defined here because the header only forward-declares raw::Statement, and unique_ptr needs the
// complete type to delete it.
EnqueueByHand::~EnqueueByHand() = default;

// Returns the sequence of the event. A known idempotency key gives back the stored sequence and
// writes nothing, not even the aggregate text.
std::int64_t EnqueueByHand::enqueue(const EventRecord& event, const std::optional<std::string>& aggregate_text) {
  raw::exec(db_, "BEGIN DEFERRED");
  try {
    lookup_->text(1, event.idempotency_key);
    if (lookup_->step()) {
      // The column is read before the reset, which gives up the current row.
      std::int64_t stored = lookup_->column_integer(0);
      lookup_->reset();
      raw::exec(db_, "ROLLBACK");
      return stored;
    }
    lookup_->reset();
    // Counter and event change in one transaction: from 41 the update makes 42, the read returns
    // 42 and the event is stored with it. If the insert fails, the rollback puts 41 back and no
    // number is lost.
    advance_->run();
    read_counter_->step();
    std::int64_t sequence = read_counter_->column_integer(0);
    read_counter_->reset();
    const std::string payload = event.payload.dump();
    insert_->text(1, event.event_id).text(2, event.tenant_id).text(3, event.company_id);
    insert_->text(4, event.business_unit_id).text(5, event.terminal_id).text(6, event.user_id);
    insert_->text(7, event.device_id).text(8, event.aggregate_type).text(9, event.aggregate_id);
    insert_->text(10, event.event_type).text(11, payload).text(12, event.idempotency_key);
    insert_->text(13, event.occurred_at).text(14, event.created_at).integer(15, sequence).run();
    // Without an aggregate text the row in offline_aggregate_state stays as it was.
    if (aggregate_text) {
      aggregate_->text(1, event.aggregate_type).text(2, event.aggregate_id).text(3, *aggregate_text).run();
    }
    raw::exec(db_, "COMMIT");
    return sequence;
  } catch (...) {
    // The plain call ignores its own result, so a failing rollback cannot replace the exception
    // being rethrown.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void fill_outbox(sqlite3* db, std::size_t events) {
  // The write lock is taken at once, and a single commit covers all rows.
  raw::exec(db, "BEGIN IMMEDIATE");
  raw::Statement insert(
      db,
      "INSERT INTO sync_events(id, tenant_id, company_id, business_unit_id, terminal_id, user_id, device_id, "
      "aggregate_type, aggregate_id, event_type, direction, status, payload_json, idempotency_key, occurred_at, "
      "created_at, sequence, attempts, next_attempt_at, synced_at, last_error, last_attempt_at, conflict_code) "
      "VALUES (?1, 'tenant-0001', 'company-0001', 'unit-0001', 'terminal-0001', 'user-0001', ?2, 'Sale', ?3, "
      "'SALE_COMPLETED', 'OUTBOUND', ?4, ?5, ?6, '2024-05-17T13:02:10.000Z', '2024-05-17T13:02:10.123Z', ?7, ?8, ?9, "
      "?10, ?11, ?12, ?13)");
  // A few dozen distinct payloads, reused: the size of the rows is what counts.
  std::vector<std::string> payloads;
  for (std::size_t i = 0; i < 64; ++i) payloads.push_back(sample_sale_payload(i).dump());
  // Integer division: 1000 events give 900, so indexes 900 to 999 are due; with fewer than 10
  // events none is.
  const std::size_t first_due = events - events / 10;
  for (std::size_t i = 0; i < events; ++i) {
    const std::string id = sample_event_id(i);
    const std::string aggregate = sample_sale_id(i);
    const std::string key = "sale-completed:" + aggregate;
    // SQLite keeps bound values across a reset, so each branch below sets ?4 and ?8 to ?13 again,
    // with explicit nulls, and no row inherits values from the one before.
    insert.text(1, id).text(2, kSampleDeviceId).text(3, aggregate).text(5, payloads[i % payloads.size()]);
    insert.text(6, key).integer(7, static_cast<std::int64_t>(i + 1));
    if (i >= first_due) {
      // With first_due at 900 this picks 904, 909 and so on up to 999: 20 of the 100 due rows.
      if ((i - first_due) % 5 == 4) {
        insert.text(4, "FAILED").integer(8, 1).text(9, "2000-01-01T00:00:00.000Z").null(10);
        insert.text(11, "Servidor indisponível").text(12, "2024-05-17 13:05:00").text(13, "SERVER_UNAVAILABLE");
      } else {
        insert.text(4, "PENDING").integer(8, 0).null(9).null(10).null(11).null(12).null(13);
      }
    } else if (i % 100 == 37) {
      // The next attempt is null as for a pending row; the status alone keeps it off the due list.
      insert.text(4, "DEAD_LETTER").integer(8, 10).null(9).null(10).text(11, "Rejeitado").text(12, "2024-05-17 13:05:00");
      insert.null(13);
    } else if (i % 100 == 71) {
      // This status passes the due list's filter, so only the far-off next attempt keeps the row
      // out.
      insert.text(4, "FAILED").integer(8, 3).text(9, "9999-12-31T23:59:59.999Z").null(10).text(11, "Conflito");
      insert.text(12, "2024-05-17 13:05:00").text(13, "OUT_OF_ORDER");
    } else {
      insert.text(4, "SYNCED").integer(8, 1).null(9).text(10, "2024-05-17 13:05:00").null(11);
      insert.text(12, "2024-05-17 13:05:00").null(13);
    }
    insert.run();
  }
  // Sequences ran from 1 to events, so the next intake gets events + 1 and not a number already
  // used.
  raw::Statement counter(db, "UPDATE sync_sequence SET last_sequence = ?1 WHERE singleton = 1");
  counter.integer(1, static_cast<std::int64_t>(events)).run();
  raw::exec(db, "COMMIT");
}

// The inner query picks the rowids of the first ?1 due rows; the outer one fetches their columns
// and sorts again, since IN promises no order. read() addresses the columns by position, so the
// select list and its indexes must change together.
DueListByHand::DueListByHand(sqlite3* db)
    : statement_(std::make_unique<raw::Statement>(
          db,
          "SELECT id, aggregate_id, aggregate_type, event_type, payload_json, tenant_id,\n"
          "  company_id, business_unit_id, terminal_id, user_id, device_id, occurred_at,\n"
          "  created_at, idempotency_key, sequence, attempts, status, last_error,\n"
          "  last_attempt_at, next_attempt_at, conflict_code\n"
          "FROM sync_events\n"
          "WHERE rowid IN (\n"
          "  SELECT rowid FROM sync_events\n"
          "  WHERE direction = 'OUTBOUND'\n"
          "    AND status IN ('PENDING', 'FAILED')\n"
          "    AND (next_attempt_at IS NULL OR unixepoch(next_attempt_at) <= unixepoch('now'))\n"
          "  ORDER BY sequence ASC LIMIT ?1)\n"
          "ORDER BY sequence ASC")) {}

DueListByHand::~DueListByHand() = default;

// A limit of 0 gives no rows; SQLite takes a negative one as no limit.
std::vector<DueRow> DueListByHand::read(std::int64_t limit) {
  std::vector<DueRow> rows;
  statement_->integer(1, limit);
  // Keeps a NULL column apart from an empty text.
  auto optional = [&](int column) -> std::optional<std::string> {
    if (statement_->column_is_null(column)) return std::nullopt;
    return std::string(statement_->column_text(column));
  };
  while (statement_->step()) {
    DueRow row;
    for (int column = 0; column < 14; ++column) row.texts[column] = std::string(statement_->column_text(column));
    // Parsing without exceptions: broken JSON comes back as discarded and becomes a JSON null, so
    // one bad row does not end the read. Its raw text is still in texts[4].
    row.payload = nlohmann::json::parse(row.texts[4], nullptr, false);
    if (row.payload.is_discarded()) row.payload = nullptr;
    row.sequence = statement_->column_integer(14);
    row.attempts = statement_->column_integer(15);
    row.status = std::string(statement_->column_text(16));
    row.last_error = optional(17);
    row.last_attempt_at = optional(18);
    row.next_attempt_at = optional(19);
    row.conflict_code = optional(20);
    rows.push_back(std::move(row));
  }
  // Ends the read and makes the statement ready for the next call.
  statement_->reset();
  return rows;
}

}  // namespace pdv::bench
