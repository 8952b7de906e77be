// The manager-PIN check with 1 and 20 discount approvers (scrypt N=16384,
// r=8, p=1), against the same check written by hand: read the counter, read
// the candidates, one derivation per candidate, delete the counter on the
// match. The PIN typed is the one of the candidate the query yields last, so
// every approver costs its derivation: the worst case of a correct PIN.

#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "database/pin_check.hpp"
#include "sample/sample_snapshot.hpp"
#include "support/database_fixture.hpp"
#include "support/raw_sqlite.hpp"
#include "support/samples.hpp"
#include "support/snapshot_store.hpp"
#include "text/base64.hpp"

namespace pdv::bench {
namespace {

constexpr const char* kCandidatesSql =
    "SELECT id, name, offline_credential_hash FROM authorized_users\n"
    "WHERE disabled_at IS NULL AND offline_credential_hash IS NOT NULL\n"
    "AND permissions_json LIKE '%sale.discount%'";

// A started database holding a small snapshot with `approvers` approvers,
// and the PIN of the candidate the query yields last.
struct PinDatabase {
  testing::StartedDatabase database;
  std::string pin;

  explicit PinDatabase(std::size_t approvers) {
    SampleSnapshotShape shape;
    shape.products = 10;
    shape.customers = 10;
    shape.users = approvers;
    shape.approvers = approvers;
    auto saved = save_and_clear_snapshot(database.state(), std::string(kSampleTerminalId),
                                               make_sample_snapshot_json(shape));
    if (!saved) throw std::runtime_error(saved.error());
    std::string last_id;
    raw::Statement candidates(database.connection().handle(), kCandidatesSql);
    std::size_t count = 0;
    while (candidates.step()) {
      last_id = std::string(candidates.column_text(0));
      ++count;
    }
    if (count != approvers) throw std::runtime_error("unexpected number of candidates");
    for (std::size_t i = 0; i < approvers; ++i) {
      if (sample_user_id(i) == last_id) pin = sample_pin(i, shape.seed);
    }
  }
};

// The check by hand, statements prepared once.
class PinCheckByHand {
 public:
  explicit PinCheckByHand(sqlite3* db)
      : counter_(db, "SELECT attempts, blocked_until FROM local_security_counters WHERE counter_key='discount-pin'"),
        candidates_(db, kCandidatesSql),
        clear_(db, "DELETE FROM local_security_counters WHERE counter_key='discount-pin'") {}

  std::string check(const std::string& pin) {
    counter_.step();
    counter_.reset();
    std::string approved;
    while (approved.empty() && candidates_.step()) {
      if (matches(pin, candidates_.column_text(2))) approved = std::string(candidates_.column_text(0));
    }
    candidates_.reset();
    if (approved.empty()) throw std::runtime_error("no approver matched");
    clear_.run();
    return approved;
  }

 private:
  static bool matches(const std::string& pin, std::string_view stored) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
      std::size_t end = stored.find('$', start);
      fields.push_back(stored.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    if (fields.size() != 6) return false;
    auto salt = text::base64url_decode_unpadded(fields[4]);
    auto hash = text::base64url_decode_unpadded(fields[5]);
    if (!salt || !hash) return false;
    std::vector<std::uint8_t> derived(hash->size());
    if (EVP_PBE_scrypt(pin.data(), pin.size(), salt->data(), salt->size(), 16384, 8, 1, 64ULL * 1024 * 1024,
                       derived.data(), derived.size()) != 1) {
      return false;
    }
    return CRYPTO_memcmp(derived.data(), hash->data(), derived.size()) == 0;
  }

  raw::Statement counter_, candidates_, clear_;
};

// Both sides check the same database in turns (see run_paired); a correct
// PIN deletes the counter row, so neither leaves anything for the other.
void pin(benchmark::State& state) {
  try {
    PinDatabase setup(static_cast<std::size_t>(state.range(0)));
    PinCheckByHand check(setup.database.connection().handle());
    run_paired(
        state,
        [&](Samples& samples) {
          samples.measure([&] {
            auto approval = database::check_administrative_pin(setup.database.state(), setup.pin);
            if (!approval) throw std::runtime_error(approval.error());
            benchmark::DoNotOptimize(*approval);
          });
        },
        [&](Samples& samples) { samples.measure([&] { benchmark::DoNotOptimize(check.check(setup.pin)); }); }, 64);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

BENCHMARK(pin)->ArgName("approvers")->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pin)->ArgName("approvers")->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdv::bench

BENCHMARK_MAIN();
