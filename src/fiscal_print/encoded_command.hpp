#pragma once
// The argument PowerShell takes after -EncodedCommand: the script's UTF-16LE
// bytes in base64 (standard alphabet, padded).

#include <string>
#include <string_view>

namespace pdv::fiscal_print {

std::string powershell_encoded_command(std::string_view utf8_script);

}  // namespace pdv::fiscal_print
