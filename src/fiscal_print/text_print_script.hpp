#pragma once
// The PowerShell script that prints a plain-text document, and what it reads
// on standard input.

#include <string>
#include <string_view>

namespace pdv::fiscal_print {

inline constexpr char kTextPaperName[] = "TORVIN";
inline constexpr char kTextDocumentName[] = "TORVIN PDV";
inline constexpr int kTextPaperHeight = 4000;
inline constexpr int kTextMargin = 4;
inline constexpr char kTextFontFamily[] = "Consolas";
inline constexpr int kTextFontPoints = 9;

// 228 hundredths of an inch for 58 mm paper, 315 for every other width.
int text_paper_width(unsigned width_mm);

// One line, no final line break, with the paper width written in. The queue
// name and the text come on standard input, never in the script: the command
// line keeps its length whatever the text, and the text never shows in the
// list of processes.
std::string text_print_script(int paper_width);

// {"content":"<text>","printer":"<name>"}: compact, in that order, both
// exactly as the page gave them.
std::string text_print_input(std::string_view content, std::string_view printer_name);

}  // namespace pdv::fiscal_print
