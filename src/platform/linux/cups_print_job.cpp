/*
 * Turns a print script and its JSON standard input into one CUPS job. Both entry functions parse
 * the input, find the queue, build the job options and hand the document to submit_job. The first
 * check that fails ends the call through refused with exit code 1, before any job exists. The
 * image path also decodes the base64 text, reads the picture's size from its header and asks the
 * driver which paper it would use. Script lengths are hundredths of an inch, and the small
 * converters below turn them into the unit each CUPS call wants.
 */
#include "platform/linux/cups_print_job.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <expected>
#include <memory>

#include <nlohmann/json.hpp>

#include "text/base64.hpp"

namespace pdv::platform {
namespace {

// Consolas advances 0.55 em per character and 1.17 em per line; the text
// filter takes a pitch instead of a font.
constexpr double kFontAdvanceEm = 0.55;
constexpr double kFontLineEm = 1.17;

// cupsGetNamedDest hands out a single allocated destination, which is given back as an array of
// one.
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;
using DestInfo = std::unique_ptr<cups_dinfo_t, InfoFree>;

PrintScriptOutcome refused(std::string why) {
  PrintScriptOutcome outcome;
  outcome.exit_code = 1;
  outcome.standard_error = std::move(why) + "\n";
  return outcome;
}

// snprintf cuts an overlong number to the buffer instead of writing past it; decimal(3.149, 2)
// gives "3.15".
std::string decimal(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// An inch is 100 hundredths or 72 points, hence 0.72: a margin of 10 is 7.2 points and becomes
// "7".
std::string points(int hundredths_of_inch) { return std::to_string(std::lround(hundredths_of_inch * 0.72)); }

// CUPS measures media in hundredths of a millimetre, 25.4 to each hundredth of an inch, so a width
// of 315 becomes 8001. The way back is left unrounded, so comparisons keep the fraction.
int hundredths_of_mm(int hundredths_of_inch) { return static_cast<int>(std::lround(hundredths_of_inch * 25.4)); }
double hundredths_of_inch(int hundredths_of_mm) { return hundredths_of_mm / 25.4; }

void add_margins(CupsOptions& options, int margin) {
  for (const char* side : {"page-left", "page-right", "page-top", "page-bottom"}) options.emplace_back(side, points(margin));
}

// The queue name and the document from the script's standard input, as
// ConvertFrom-Json gives them to the script.
struct ScriptInput {
  std::string document;
  std::string printer;
};

// Parsing runs with exceptions off, so malformed text comes back as a discarded value and ends as
// an error result. Both fields must be present and be strings; their contents, even empty ones,
// are left for the callers to judge.
std::expected<ScriptInput, std::string> read_script_input(std::string_view input, const char* document_key) {
  auto payload = nlohmann::json::parse(input, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return std::unexpected("ConvertFrom-Json: invalid JSON input");
  auto document = payload.find(document_key);
  auto printer = payload.find("printer");
  if (document == payload.end() || !document->is_string() || printer == payload.end() || !printer->is_string()) {
    return std::unexpected("ConvertFrom-Json: input without its fields");
  }
  return ScriptInput{document->get<std::string>(), printer->get<std::string>()};
}

// PrinterSettings.IsValid: the queue exists under exactly that name (blanks
// included). An empty name would select the default queue, so it is invalid.
Dest find_queue(const std::string& name) {
  // A name holding a zero byte would be cut there by c_str(), and "a\0b" would find the queue "a".
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
}

// libcups' own option list, freed on every way out.
struct OptionList {
  cups_option_t* list = nullptr;
  int count = 0;
  explicit OptionList(const CupsOptions& options) {
    // cupsAddOption may move the array and returns the new length, so list and count have to be
    // updated together. A repeated name replaces the earlier value.
    for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
  }
  ~OptionList() { cupsFreeOptions(count, list); }
  // A copy would hold the same array, and it would be freed twice.
  OptionList(const OptionList&) = delete;
  OptionList& operator=(const OptionList&) = delete;
};

// One job holding the one document; a job that could not take its whole
// document is cancelled rather than left half-sent.
std::expected<void, std::string> submit_job(const cups_dest_t& dest, const std::string& title, const char* format,
                                            const CupsOptions& wanted, std::string_view document) {
  OptionList options(wanted);
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.name, title.c_str(), options.count, options.list);
  // Job number 0 means that nothing was created, so there is nothing to cancel.
  if (job == 0) return std::unexpected(std::string(cupsLastErrorString()));
  // The final 1 marks this as the job's last document. The request stays open on the default
  // connection between these calls, so start, write and finish must follow one another; when the
  // start is refused, nothing is written.
  bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, dest.name, job, title.c_str(), format, 1) == HTTP_STATUS_CONTINUE &&
              cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  // Finishing reads the server's verdict. IPP success codes run up to
  // IPP_STATUS_OK_EVENTS_COMPLETE, so a success with remarks also counts as accepted.
  bool accepted = sent ? cupsFinishDocument(CUPS_HTTP_DEFAULT, dest.name) <= IPP_STATUS_OK_EVENTS_COMPLETE : false;
  if (accepted) return {};
  // The text is copied before cancelling, because the cancel request sets the last error anew.
  std::string why = cupsLastErrorString();
  cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.name, job, 0);
  return std::unexpected(why);
}

// Needs at + 3 to lie inside the bytes, which the caller checks. Each byte is widened to 32
// unsigned bits before its shift, so a high first byte cannot run into a sign bit; 00 00 01 80
// gives 384.
std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The page handler's check: the paper the driver will really use must leave
// the image its width and its whole height inside the margins.
bool driver_keeps_paper(const cups_dest_t& dest, const FiscalImageScript& script, double image_width,
                        double image_height) {
  // The libcups calls take a non-const destination, hence the casts. A queue whose details cannot
  // be fetched counts as not keeping the paper.
  DestInfo info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, const_cast<cups_dest_t*>(&dest)));
  if (!info) return false;
  cups_size_t size{};
  // The default flags ask for the closest size the driver supports, so success alone does not mean
  // the wanted paper; the measurements below decide.
  if (!cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, const_cast<cups_dest_t*>(&dest), info.get(),
                              hundredths_of_mm(script.paper.width), hundredths_of_mm(script.paper.height),
                              CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
    return false;
  }
  double page_width = std::min<double>(script.paper.width, hundredths_of_inch(size.width));
  double page_height = std::min<double>(script.paper.height, hundredths_of_inch(size.length));
  double printable_width = hundredths_of_inch(size.width - size.left - size.right);
  // The image fills the narrower of the script's width inside its margins and the driver's
  // printable width. With paper 315 wide, margin 10 and a printable width of 283, that is min(295,
  // 283) = 283, and a 576 by 1152 image is then 566 high.
  double drawn_width = std::min(page_width - 2 * script.margin, printable_width);
  double drawn_height = image_height * drawn_width / image_width;
  // The extra 0.5, half a hundredth of an inch, keeps the rounding to hundredths of a millimetre
  // from refusing an image that fits exactly.
  return drawn_width >= script.min_drawn_width && drawn_height <= page_height - 2 * script.margin + 0.5;
}

}  // namespace

std::string cups_custom_media(int width, int height) {
  return "Custom." + decimal(width / 100.0, 2) + "x" + decimal(height / 100.0, 2) + "in";
}

// The media and margins come from the same script fields that driver_keeps_paper measures, so a
// change to one belongs in the other too.
CupsOptions fiscal_image_job_options(const FiscalImageScript& script) {
  CupsOptions options = {{"media", cups_custom_media(script.paper.width, script.paper.height)},
                         {"fit-to-page", "true"}};
  add_margins(options, script.margin);
  return options;
}

CupsOptions text_job_options(const TextPrintScript& script) {
  CupsOptions options = {{"media", cups_custom_media(script.paper.width, script.paper.height)},
                         {"page-ranges", "1"},
                         {"wrap", "true"},
                         {"cpi", decimal(72.0 / (script.font_points * kFontAdvanceEm), 2)},
                         {"lpi", decimal(72.0 / (script.font_points * kFontLineEm), 2)}};
  add_margins(options, script.margin);
  return options;
}

PrintScriptOutcome run_cups_fiscal_image(const FiscalImageScript& script, std::string_view standard_input) {
  auto input = read_script_input(standard_input, "png");
  if (!input) return refused(input.error());
  auto png = text::base64_decode(input->document);
  if (!png) return refused("FromBase64String: " + png.error());
  // A PNG starts with an 8 byte signature, then 4 bytes of length and 4 of chunk type, so the
  // width stands at 16 and the height at 20; 24 bytes is the least that holds both.
  if (png->size() < 24) return refused("Image.FromStream: Parameter is not valid.");
  double image_width = big_endian_u32(*png, 16), image_height = big_endian_u32(*png, 20);
  // driver_keeps_paper divides by the width, so a zero must stop here.
  if (image_width == 0 || image_height == 0) return refused("Image.FromStream: Parameter is not valid.");

  Dest queue = find_queue(input->printer);
  if (!queue) return refused("Fila de impressão inválida");
  // This limit needs only the script's own values, so it is tested before the driver is asked
  // about its paper.
  if (script.paper.height > script.max_paper_height) return refused("Cupom excede o limite térmico");
  if (!driver_keeps_paper(*queue, script, image_width, image_height)) {
    return refused("Driver não respeitou o papel térmico; impressão cancelada para evitar cortes");
  }
  // The view borrows the decoded bytes, so png has to live until submit_job returns.
  std::string_view document(reinterpret_cast<const char*>(png->data()), png->size());
  auto submitted = submit_job(*queue, script.document_name, "image/png", fiscal_image_job_options(script), document);
  if (!submitted) return refused(submitted.error());
  return {};
}

PrintScriptOutcome run_cups_text_print(const TextPrintScript& script, std::string_view standard_input) {
  auto input = read_script_input(standard_input, "content");
  if (!input) return refused(input.error());
  Dest queue = find_queue(input->printer);
  if (!queue) return refused("Fila de impressão inválida: " + input->printer);
  // CUPS refuses an empty document; one line break prints the same empty page.
  std::string_view document = input->document.empty() ? std::string_view("\n") : std::string_view(input->document);
  // The document may be a view into input, which stays alive through this call.
  auto submitted = submit_job(*queue, script.document_name, "text/plain", text_job_options(script), document);
  if (!submitted) return refused(submitted.error());
  return {};
}

}  // namespace pdv::platform
