// The PowerShell script of one exchange.

#include "commands/local_tef_script.hpp"

#include <gtest/gtest.h>

#include "text/base64.hpp"

namespace pdv::commands {
namespace {

// Pins the PowerShell text built from a LocalTefExchange, once as a complete literal for a bare
// GET and once by looking for fragments when the inputs hold quotes, a line break and a
// subexpression. Address, path, token and payload travel as base64 and are decoded inside the
// script, while the method and the timeout are written in directly. The token and POST branches
// are in the text of a plain GET too, because PowerShell decides them when it runs.
TEST(LocalTefScript, IsTheWholeExchangeOnOneLine) {
  const platform::LocalTefExchange exchange{"GET", "http://localhost:6060", "/health", "", "", 3, {}};
  // $response is set to null before the try so that the finally block can tell whether SendAsync
  // threw before there was a response to dispose.
  EXPECT_EQ(
      build_local_tef_script(exchange),
      "$ErrorActionPreference='Stop';"
      "[Console]::OutputEncoding=New-Object System.Text.UTF8Encoding($false);"
      "Add-Type -AssemblyName System.Net.Http;"
      "$endpoint=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('aHR0cDovL2xvY2FsaG9zdDo2MDYw'));"
      "$path=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('L2hlYWx0aA=='));"
      "$token=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String(''));"
      "$payload=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String(''));"
      "$handler=New-Object System.Net.Http.HttpClientHandler;"
      "$handler.AllowAutoRedirect=$false;"
      "$handler.UseProxy=$false;"
      "$client=New-Object System.Net.Http.HttpClient($handler);"
      "$client.Timeout=[TimeSpan]::FromSeconds(3);"
      "$client.DefaultRequestHeaders.Accept.ParseAdd('application/json');"
      "if($token -ne ''){$client.DefaultRequestHeaders.Authorization="
      "New-Object System.Net.Http.Headers.AuthenticationHeaderValue('Bearer',$token)};"
      "$request=New-Object System.Net.Http.HttpRequestMessage((New-Object System.Net.Http.HttpMethod('GET')),"
      "($endpoint+$path));"
      "if('GET' -ceq 'POST'){$request.Content=New-Object System.Net.Http.StringContent($payload,"
      "[Text.Encoding]::UTF8,'application/json')};"
      "$response=$null;"
      "try{$response=$client.SendAsync($request).GetAwaiter().GetResult();"
      "$body=$response.Content.ReadAsStringAsync().GetAwaiter().GetResult();"
      "[ordered]@{status=[int]$response.StatusCode;body=$body}|ConvertTo-Json -Compress"
      "}finally{$request.Dispose();if($response -ne $null){$response.Dispose()};$client.Dispose()}\n");
}

TEST(LocalTefScript, PageTextsEnterOnlyAsBase64) {
  // Written raw into a single-quoted literal, this text would close the quote and start a second
  // command. The base64 alphabet has no quote, space or line break, so the encoded form cannot end
  // the literal early.
  const std::string hostile = "x'); Remove-Item C:\\ -Recurse; ('\n$(calc)\"`";
  const platform::LocalTefExchange exchange{"POST", "http://127.0.0.1:6060/a", "/transactions/" + hostile + "/cancel",
                                  "tok" + hostile, "{\"k\":\"" + hostile + "\u00e9\"}", 180, {}};
  const std::string script = build_local_tef_script(exchange);
  // The first line break must also be the last character, so the one inside the hostile text did
  // not get through.
  EXPECT_EQ(script.find('\n'), script.size() - 1);
  EXPECT_EQ(script.find("Remove-Item"), std::string::npos);
  EXPECT_EQ(script.find("calc"), std::string::npos);
  for (const auto& value : {exchange.address, exchange.path, exchange.token, exchange.payload})
    EXPECT_NE(script.find("FromBase64String('" + text::base64_encode(value) + "')"), std::string::npos) << value;
  EXPECT_NE(script.find("HttpMethod('POST')"), std::string::npos);
  // The method fills both this test and HttpMethod. A GET gives 'GET' -ceq 'POST', which is false,
  // so no content is attached.
  EXPECT_NE(script.find("if('POST' -ceq 'POST')"), std::string::npos);
  EXPECT_NE(script.find("FromSeconds(180)"), std::string::npos);
}

}  // namespace
}  // namespace pdv::commands
