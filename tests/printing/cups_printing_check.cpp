// Printing through a real CUPS server: started by run-with-cupsd beside this
// file, with the file-backed queues Danfce, Recibo (the default) and Parada
// (stopped). Each job's output is PostScript in the queue's file; the server
// keeps each job's document in its spool folder.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "commands/printer_discovery.hpp"
#include "fiscal_print/print_danfce_image.hpp"
#include "fiscal_print/print_text_document.hpp"
#include "text/base64.hpp"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// Empty when PDV_CUPS_ROOT is unset, which SetUp turns into a skip; the spool and out folders are
// looked up below this path.
fs::path server_root() {
  const char* root = std::getenv("PDV_CUPS_ROOT");
  return root ? fs::path(root) : fs::path();
}

// A file that is missing or cannot be opened reads as an empty string, so a test then fails on its
// comparison or page count and not on an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A real grayscale PNG: a black frame and stripes, stored without compression.
std::string make_png(std::uint32_t width, std::uint32_t height) {
  // PNG's CRC-32, one bit at a time. The factor 0u - (crc & 1u) is all ones when the low bit is
  // set and zero otherwise, so the polynomial is mixed in without a branch.
  auto crc32 = [](std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFF;
  };
  // PNG numbers go high byte first: 600 becomes 00 00 02 58.
  auto be32 = [](std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
    return out;
  };
  // The length field counts the data alone, while the checksum covers the type and the data.
  auto chunk = [&](std::string_view type, const std::string& data) {
    std::string body = std::string(type) + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc32(body));
  };
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = 0; x < width; ++x) {
      // Bands of 40 rows: rows 0 to 39 are black, 40 to 79 white apart from the frame, and so on.
      bool ink = x < 4 || y < 4 || x >= width - 4 || y >= height - 4 || (y / 40) % 2 == 0;
      raw.push_back(static_cast<char>(ink ? 0 : 255));
    }
  }
  // The two zlib header bytes read as one number must be a multiple of 31: 0x7801 is 30721, or 31
  // x 991.
  std::string zlib = "\x78\x01";
  // A stored block has a 16-bit length, so the rows are split at 65535 bytes. A 600 x 1200 image
  // has 601 x 1200 = 721200 raw bytes: eleven full blocks and a last one of 315, the only one
  // flagged as final.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + n == raw.size() ? 1 : 0);
    // Block lengths go low byte first, unlike the PNG fields, and are followed by their
    // complement, which a decoder compares.
    zlib.push_back(static_cast<char>(n & 0xFF));
    zlib.push_back(static_cast<char>(n >> 8));
    zlib.push_back(static_cast<char>(~n & 0xFF));
    zlib.push_back(static_cast<char>((~n >> 8) & 0xFF));
    zlib.append(raw, at, n);
  }
  std::uint32_t a = 1, b = 0;
  // Adler-32 of the uncompressed bytes. The order matters: b adds the a that was just updated.
  for (unsigned char byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  zlib += be32((b << 16) | a);
  // Eight bits per sample, grayscale, then default compression and filter and no interlacing. The
  // explicit length keeps the zero bytes, at which a plain literal would end.
  std::string ihdr = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// An id of 0 means that no job was found, since CUPS numbers jobs from 1.
struct FinishedJob {
  int id = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
};

// Jobs of every user and in every state, sorted so that lists taken before and after a call can be
// compared directly. A failed query has a negative count and gives an empty list.
std::vector<int> job_ids(const char* queue) {
  cups_job_t* jobs = nullptr;
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(count, jobs);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The newest job of the queue once it has ended (or the state it was left in).
FinishedJob wait_for_newest_job(const char* queue) {
  FinishedJob newest;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    // Start over on each poll, so the result holds the state just read and not that of an earlier
    // round.
    newest = {};
    for (int i = 0; i < count; ++i) {
      if (jobs[i].id > newest.id) newest = {jobs[i].id, jobs[i].state};
    }
    cupsFreeJobs(count, jobs);
    // The IPP states are ordered: canceled, aborted and completed come last, so one comparison
    // covers every way a job can end. Pending, held, processing and stopped jobs keep the loop
    // going.
    if (newest.id != 0 && newest.state >= IPP_JSTATE_CANCELED) return newest;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Time ran out: the caller's check for a completed job then fails and shows this id.
  return newest;
}

// The spool name is the job number padded to five digits, then the document number: job 7 gives
// d00007-001. Only a job's first document is read.
std::string spooled_document(int job) {
  std::array<char, 32> name{};
  std::snprintf(name.data(), name.size(), "d%05d-001", job);
  return read_file(server_root() / "spool" / name.data());
}

// All zero when the text has no page marks, as with an output file that could not be read.
struct PostScriptPages {
  int count = 0;
  int width = 0, height = 0;  // points, of the first page
};

PostScriptPages pages_of(const std::string& postscript) {
  PostScriptPages pages;
  // The colon and space right after "Page" keep the count from taking in the "%%Pages:" and
  // "%%PageBoundingBox:" lines. The box must start at 0 0, so its last two numbers are the width
  // and height.
  std::regex page_line(R"(%%Page: )"), box(R"(%%PageBoundingBox: 0 0 (\d+) (\d+))");
  pages.count = static_cast<int>(
      std::distance(std::sregex_iterator(postscript.begin(), postscript.end(), page_line), std::sregex_iterator()));
  std::smatch first;
  if (std::regex_search(postscript, first, box)) {
    pages.width = std::stoi(first[1]);
    pages.height = std::stoi(first[2]);
  }
  return pages;
}

// Skipping in SetUp keeps the test body from running, so no test talks to some other CUPS server
// when the script did not start one.
class CupsPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_root().empty()) GTEST_SKIP() << "run through tests/printing/run-with-cupsd";
  }
  // A bare header and end marker are enough here: the document compared in the spool folder is the
  // PNG sent beside it.
  const std::string pdf = text::base64_encode(std::string_view("%PDF-1.4\n%%EOF\n"));
};

// The one text expected for every refused DANFCE, whether the page is too tall or the queue
// unknown.
constexpr char kNotConfirmed[] =
    "Impressão fiscal não confirmada. Confira fila, papel de 80 mm e tamanho do cupom antes de reimprimir; "
    "não reemita a nota";

TEST_F(CupsPrinting, ListsTheQueuesWithDefaultAndStoppedOnes) {
  auto printers = commands::query_system_printers();
  ASSERT_TRUE(printers) << printers.error();
  // Fatal, because the three elements are indexed below.
  ASSERT_EQ(printers->size(), 3u);
  EXPECT_EQ(commands::collect_printer_names(*printers), (std::vector<std::string>{"Danfce", "Parada", "Recibo"}));
  const auto& danfce = (*printers)[0];
  const auto& stopped = (*printers)[1];
  const auto& receipts = (*printers)[2];
  EXPECT_FALSE(danfce.is_default);
  EXPECT_TRUE(receipts.is_default);
  EXPECT_EQ(danfce.status, "Pronta");
  EXPECT_FALSE(danfce.offline);
  EXPECT_EQ(stopped.status, "Offline");
  EXPECT_TRUE(stopped.offline);
  ASSERT_TRUE(danfce.driver_name.has_value());
  EXPECT_NE(danfce.driver_name->find("CUPS-PDF"), std::string::npos) << *danfce.driver_name;
  ASSERT_TRUE(danfce.port_name.has_value());
  // Only the end is compared, as the start of the path depends on where the server's root is.
  EXPECT_TRUE(danfce.port_name->ends_with("/out/danfce.ps")) << *danfce.port_name;
}

TEST_F(CupsPrinting, PrintsTheDanfceOnOnePageAsTallAsTheImageNeeds) {
  const std::string png = make_png(600, 1200);
  auto printed = fiscal_print::print_danfce_image("Danfce", pdf, text::base64_encode(png));
  ASSERT_TRUE(printed) << printed.error();
  // The server prints after accepting the job, so the output file is read only once the job has
  // ended.
  FinishedJob job = wait_for_newest_job("Danfce");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << job.id;
  EXPECT_EQ(spooled_document(job.id), png);

  // The paper is 315 x ceil(1200 x 307 / 600 + 16) = 630 hundredths of an
  // inch; the image filter trims a custom page to the image laid out inside
  // the margins: 307 wide, twice as tall, neither cut nor stretched.
  PostScriptPages pages = pages_of(read_file(server_root() / "out" / "danfce.ps"));
  EXPECT_EQ(pages.count, 1);
  // Hundredths of an inch times 0.72 are points: 307 gives 221.04 and the paper's 315 gives 226.8.
  // The ratio below catches stretching that the tolerance of 3 points would let through.
  EXPECT_NEAR(pages.width, 307 * 0.72, 3);
  EXPECT_LE(pages.width, 315 * 0.72);
  EXPECT_LE(pages.height, 630 * 0.72);
  EXPECT_NEAR(static_cast<double>(pages.height) / pages.width, 2.0, 0.02);
}

TEST_F(CupsPrinting, RefusesTallImagesAndUnknownQueuesWithoutAJob) {
  auto before = job_ids("Danfce");
  // Passes the host's checks, but the page would be 4001 tall.
  auto tall = fiscal_print::print_danfce_image("Danfce", pdf, text::base64_encode(make_png(600, 7787)));
  ASSERT_FALSE(tall);
  EXPECT_EQ(tall.error(), kNotConfirmed);
  // An absent name and two near misses of a real one: a leading space or a suffix after a slash
  // must not end up on Danfce, which the job list below confirms.
  for (const char* queue : {"Nenhuma", " Danfce", "Danfce/x"}) {
    auto unknown = fiscal_print::print_danfce_image(queue, pdf, text::base64_encode(make_png(600, 100)));
    ASSERT_FALSE(unknown) << queue;
    EXPECT_EQ(unknown.error(), kNotConfirmed) << queue;
  }
  EXPECT_EQ(job_ids("Danfce"), before);

  auto text = fiscal_print::print_text_document("Nenhuma", "x", 80);
  ASSERT_FALSE(text);
  // Text printing reports its own message, not kNotConfirmed.
  EXPECT_EQ(text.error(), "O Windows não conseguiu imprimir o documento");
}

TEST_F(CupsPrinting, PrintsATextReceiptUnchangedOnOneNarrowPage) {
  std::string receipt = "CUPOM NÃO FISCAL\nPão de queijo     R$ 4,50\nCafé com leite    R$ 6,00\nAção: troca\n";
  // With the four lines above this makes 404, more than the 2880 points of the page can take at
  // ordinary text sizes, so a second page would show up in the count.
  for (int line = 0; line < 400; ++line) receipt += "linha " + std::to_string(line) + " que não cabe na página\n";
  auto printed = fiscal_print::print_text_document("Recibo", receipt, 58);
  ASSERT_TRUE(printed) << printed.error();
  FinishedJob job = wait_for_newest_job("Recibo");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << job.id;
  // The whole receipt is spooled, accents and overflowing lines included; what does not fit is
  // lost later, when the page is laid out.
  EXPECT_EQ(spooled_document(job.id), receipt);

  // 228 x 4000 hundredths of an inch; what does not fit is not printed.
  PostScriptPages pages = pages_of(read_file(server_root() / "out" / "recibo.ps"));
  EXPECT_EQ(pages.count, 1);
  // 58 mm is 2.283 inches, so 228 hundredths, or 164.16 points.
  EXPECT_NEAR(pages.width, 228 * 0.72, 1.5);
  EXPECT_NEAR(pages.height, 4000 * 0.72, 1.5);
}

// An empty text is a valid document: it still makes a job that completes, and one blank page.
TEST_F(CupsPrinting, PrintsAnEmptyDocument) {
  auto printed = fiscal_print::print_text_document("Recibo", "", 80);
  ASSERT_TRUE(printed) << printed.error();
  FinishedJob job = wait_for_newest_job("Recibo");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << job.id;
  EXPECT_EQ(pages_of(read_file(server_root() / "out" / "recibo.ps")).count, 1);
}

}  // namespace
}  // namespace pdv
