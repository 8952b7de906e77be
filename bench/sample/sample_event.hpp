/*
 * Builds enqueue arguments for offline sales, with all that varies between them derived from an
 * index. The argument builder nests the generated sale payload, and the aggregate text comes from
 * generating that payload again and keeping its sale part, so for one index the two describe the
 * same sale without shared state. Calls can come in any order, since each payload seeds its own
 * random generator.
 */
#pragma once
// A deterministic outbox event as the page hands it in: a sale completed
// offline ("Sale" / "SALE_COMPLETED") with a payload of a few items and one
// payment, about 1.5 KB of JSON, and the sale's latest text as the aggregate.
// Header only, like the sample snapshot.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "sample/sample_snapshot.hpp"

namespace pdv::bench {

inline constexpr std::string_view kSampleDeviceId = "0123456789abcdef0123456789abcdef";

// The index is 0-based but the numbers start at 1: index 0 gives event-000000001, and
// OFF-000000001 for its sale.
inline std::string sample_event_id(std::size_t index) { return sample_detail::padded("event-", index + 1, 9); }
inline std::string sample_sale_id(std::size_t index) { return sample_detail::padded("OFF-", index + 1, 9); }

inline nlohmann::json sample_sale_payload(std::size_t index) {
  using nlohmann::json;
  // The order of the draws below is part of the result: adding, removing or moving one changes the
  // values drawn after it for the same index.
  sample_detail::Random random(0xe7e27ULL + index);
  json items = json::array();
  std::uint64_t total = 0;
  // Gives 3 to 6 items, since below(4) yields 0 to 3.
  const std::size_t count = 3 + random.below(4);
  for (std::size_t line = 0; line < count; ++line) {
    std::uint64_t cents = 99 + random.below(9'900);
    std::uint64_t quantity = 1 + random.below(3);
    // Summed in whole cents, so the payment and totals match the item lines exactly: 3 units at
    // 1250 cents add 3750, written as 37.50.
    total += cents * quantity;
    items.push_back({{"id", sample_detail::padded("item-", line + 1, 3)},
                     {"productId", sample_product_id(random.below(100'000))},
                     {"unitId", "UN"},
                     {"warehouseId", "warehouse-01"},
                     {"name", std::string(sample_detail::kWords[random.below(std::size(sample_detail::kWords))])},
                     {"quantity", std::to_string(quantity)},
                     {"unitPrice", sample_detail::money(cents)},
                     {"discountTotal", "0.00"},
                     {"finalTotal", sample_detail::money(cents * quantity)}});
  }
  // With no discount and no change, one sum serves as subtotal, total, amount and tendered amount.
  return {{"sale",
           {{"id", sample_sale_id(index)},
            {"number", sample_sale_id(index)},
            {"status", "FINALIZED"},
            {"customerId", nullptr},
            {"sellerId", sample_user_id(random.below(50))},
            {"items", std::move(items)},
            {"payments", json::array({{{"id", sample_detail::padded("payment-", index + 1, 9)},
                                       {"method", "CASH"},
                                       {"amount", sample_detail::money(total)},
                                       {"tenderedAmount", sample_detail::money(total)},
                                       {"changeAmount", "0.00"}}})},
            {"totals", {{"subtotal", sample_detail::money(total)}, {"discount", "0.00"}, {"total", sample_detail::money(total)}}},
            {"openedAt", "2024-05-17T13:00:00.000Z"},
            {"completedAt", "2024-05-17T13:02:10.000Z"}}},
          {"priceCapturedAt", kSampleGeneratedAt},
          {"offline", true}};
}

// The command argument `event` of enqueue_sync_event: the 14 camelCase keys.
inline nlohmann::json sample_event_arguments(std::size_t index) {
  // The aggregate id and the idempotency key reuse the id inside the payload's sale, so building
  // the same index twice repeats the key, such as sale-completed:OFF-000000001 for index 0.
  return {{"eventId", sample_event_id(index)},
          {"aggregateId", sample_sale_id(index)},
          {"aggregateType", "Sale"},
          {"eventType", "SALE_COMPLETED"},
          {"payload", sample_sale_payload(index)},
          {"tenantId", kSampleTenantId},
          {"companyId", "company-0001"},
          {"businessUnitId", kSampleBusinessUnitId},
          {"terminalId", kSampleTerminalId},
          {"userId", sample_user_id(0)},
          {"deviceId", kSampleDeviceId},
          {"occurredAt", "2024-05-17T13:02:10.000Z"},
          {"createdAt", "2024-05-17T13:02:10.123Z"},
          {"idempotencyKey", "sale-completed:" + sample_sale_id(index)}};
}

// The sale's latest text, as the page passes it in aggregatePayloadJson.
inline std::string sample_aggregate_text(std::size_t index) { return sample_sale_payload(index)["sale"].dump(); }

}  // namespace pdv::bench
