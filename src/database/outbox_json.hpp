#pragma once
// The JSON forms of the outbox records: the intake reader and the writers of
// the records handed to the page.

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/outbox.hpp"
#include "text/json_record_reader.hpp"
#include "text/json_record_writer.hpp"

namespace pdv::database {

// Reads a SyncEventInput from an object (unknown keys skipped) or from an
// array of its 14 fields in declaration order.
const text::RecordReader<SyncEventInput>& sync_event_input_reader();

// One SyncEvent as a compact object of its 21 keys, in declaration order.
void write_sync_event(text::JsonWriter& out, const SyncEvent& event);
std::string sync_event_to_json(const SyncEvent& event);
// A list as a JSON array, in the order given.
std::string sync_events_to_json(const std::vector<SyncEvent>& events);

// The counters: pending, failed, deadLetter, lastSyncedAt, lastAttemptAt.
void write_sync_status(text::JsonWriter& out, const SyncStatus& status);
std::string sync_status_to_json(const SyncStatus& status);

}  // namespace pdv::database
