#pragma once
// A deterministic offline snapshot of any size, in the shape the central
// server sends and the snapshot store reads: products with two barcodes, one
// offline price and one stock balance each, customers, users, and discount
// approvers whose PIN hashes are real scrypt hashes (N=16384, r=8, p=1).
//
// The same shape and seed give the same text, byte for byte, on every run.
// Header only, so that a test needing a large snapshot can include it with no
// library of its own: it needs nlohmann/json and OpenSSL's libcrypto, which
// the core library already links, and on the core's base64 encoder.

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "text/base64.hpp"

namespace pdv::bench {

struct SampleSnapshotShape {
  std::size_t products = 1000;
  std::size_t customers = 5000;
  std::size_t users = 50;
  // The first `approvers` users are also discount approvers, with a PIN hash.
  std::size_t approvers = 50;
  std::uint64_t seed = 0x5eed'2024'0517ULL;
};

inline constexpr std::string_view kSampleTenantId = "tenant-0001";
inline constexpr std::string_view kSampleTerminalId = "terminal-0001";
inline constexpr std::string_view kSampleBusinessUnitId = "unit-0001";
inline constexpr std::string_view kSampleGeneratedAt = "2024-05-17T12:00:00.000Z";

namespace sample_detail {

// splitmix64: small, fast, and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

 private:
  std::uint64_t state_;
};

inline std::string padded(std::string_view prefix, std::uint64_t number, int width) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(number));
  return std::string(prefix) + digits;
}

// Cents as a decimal text: 1290 gives "12.90".
inline std::string money(std::uint64_t cents) {
  return std::to_string(cents / 100) + "." + padded("", cents % 100, 2);
}

// An EAN-13 code: country prefix 789, twelve digits, then the check digit.
inline std::string ean13(std::uint64_t number) {
  std::string digits = padded("789", number, 9);
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
  return digits;
}

inline const char* const kWords[] = {"Arroz",  "Feijão", "Café",    "Açúcar", "Leite", "Óleo",   "Sabão",
                                     "Farinha", "Biscoito", "Macarrão", "Molho", "Suco", "Água", "Pão"};

}  // namespace sample_detail

// The 8-digit PIN of the sample user at `index` (0-based).
inline std::string sample_pin(std::size_t index, std::uint64_t seed = SampleSnapshotShape{}.seed) {
  sample_detail::Random random(seed ^ (0x9140ULL + index * 7919ULL));
  return sample_detail::padded("", random.below(100'000'000), 8);
}

inline std::string sample_user_id(std::size_t index) { return sample_detail::padded("user-", index + 1, 4); }
inline std::string sample_product_id(std::size_t index) { return sample_detail::padded("product-", index + 1, 6); }

// "scrypt$16384$8$1${salt}${hash}": salt and a 32-byte hash in URL-safe base64
// without padding. Derivations are slow (about 16 MiB and tens of
// milliseconds each), so each (pin, salt) is derived once per process.
inline std::string sample_pin_hash(const std::string& pin, const std::string& salt) {
  static std::mutex cache_lock;
  static std::map<std::pair<std::string, std::string>, std::string> cache;
  std::lock_guard hold(cache_lock);
  if (auto found = cache.find({pin, salt}); found != cache.end()) return found->second;

  std::array<std::uint8_t, 32> key{};
  if (EVP_PBE_scrypt(pin.data(), pin.size(), reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), 16384,
                     8, 1, 64ULL * 1024 * 1024, key.data(), key.size()) != 1) {
    throw std::runtime_error("scrypt derivation failed");
  }
  std::string text = "scrypt$16384$8$1$" +
                     text::base64url_encode_unpadded(std::span(reinterpret_cast<const std::uint8_t*>(salt.data()),
                                                               salt.size())) +
                     "$" + text::base64url_encode_unpadded(key);
  cache.emplace(std::pair{pin, salt}, text);
  return text;
}

inline nlohmann::json make_sample_snapshot(const SampleSnapshotShape& shape) {
  using nlohmann::json;
  using sample_detail::padded;
  sample_detail::Random random(shape.seed);
  constexpr std::size_t kWordCount = std::size(sample_detail::kWords);

  json products = json::array();
  json inventory = json::array();
  for (std::size_t i = 0; i < shape.products; ++i) {
    std::string id = sample_product_id(i);
    std::uint64_t cents = 99 + random.below(49'900);
    json product = {
        {"id", id},
        {"sku", padded("SKU-", i + 1, 6)},
        {"name", std::string(sample_detail::kWords[random.below(kWordCount)]) + " " +
                     sample_detail::kWords[random.below(kWordCount)] + " " + padded("", i + 1, 6)},
        {"type", i % 10 == 9 ? "SERVICE" : "SIMPLE"},
        {"baseUnitId", "UN"},
        {"categoryId", padded("category-", random.below(40) + 1, 2)},
        {"active", true},
        {"price", sample_detail::money(cents)},
        {"offlinePrice", sample_detail::money(cents)},
        {"barcodes", json::array({{{"code", sample_detail::ean13(2 * i)}, {"unitId", "UN"}},
                                  {{"code", sample_detail::ean13(2 * i + 1)}, {"unitId", "CX"}}})},
        {"variants", json::array()},
    };
    products.push_back(std::move(product));
    inventory.push_back({{"warehouseId", "warehouse-01"},
                         {"productId", id},
                         {"available", std::to_string(random.below(500))},
                         {"version", static_cast<std::int64_t>(1 + random.below(9))}});
  }

  json customers = json::array();
  for (std::size_t i = 0; i < shape.customers; ++i) {
    customers.push_back({{"id", padded("customer-", i + 1, 6)},
                         {"name", std::string("Cliente ") + sample_detail::kWords[random.below(kWordCount)] + " " +
                                      padded("", i + 1, 6)},
                         {"personType", i % 7 == 0 ? "BUSINESS" : "INDIVIDUAL"},
                         {"document", padded("", random.below(100'000'000'000ULL), 11)},
                         {"email", padded("cliente", i + 1, 6) + "@example.com"}});
  }

  json users = json::array();
  json approvers = json::array();
  for (std::size_t i = 0; i < shape.users; ++i) {
    std::string id = sample_user_id(i);
    std::string name = padded("Operador ", i + 1, 3);
    users.push_back({{"id", id}, {"email", padded("operador", i + 1, 3) + "@example.com"}, {"name", name}});
    if (i < shape.approvers) {
      approvers.push_back({{"id", id},
                           {"name", name},
                           {"pinHash", sample_pin_hash(sample_pin(i, shape.seed), padded("salt-", i + 1, 11))}});
    }
  }

  return {
      {"schemaVersion", 3},
      {"generatedAt", kSampleGeneratedAt},
      {"tenantId", kSampleTenantId},
      {"companyId", "company-0001"},
      {"businessUnitId", kSampleBusinessUnitId},
      {"terminalId", kSampleTerminalId},
      {"permissions", json::array({"sale.create", "sale.discount", "sync.reprocess"})},
      {"context", {{"terminal", {{"id", kSampleTerminalId}, {"name", "Caixa 01"}}}}},
      {"currentCash", nullptr},
      {"policy",
       {{"enabled", true},
        {"allowCashOpen", true},
        {"allowCashMovements", true},
        {"maxOfflineHours", 72},
        {"maxOfflineDiscountPct", 10},
        {"allowedPaymentMethods", json::array({"CASH", "PIX_MANUAL", "CARD_MANUAL", "CARD_TEF", "VOUCHER"})}}},
      {"products", std::move(products)},
      {"inventory", std::move(inventory)},
      {"customers", std::move(customers)},
      {"users", std::move(users)},
      {"discountApprovers", std::move(approvers)},
  };
}

// The snapshot as the page hands it to save_sync_snapshot: compact JSON text.
inline std::string make_sample_snapshot_json(const SampleSnapshotShape& shape) {
  return make_sample_snapshot(shape).dump();
}

}  // namespace pdv::bench
