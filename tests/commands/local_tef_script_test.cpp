// The PowerShell script of one exchange, and how the Windows runner hands it
// to a hidden powershell.exe.

#include "commands/local_tef_script.hpp"

#include <gtest/gtest.h>

#include "commands/powershell_exchange_runner.hpp"
#include "text/base64.hpp"

namespace pdv::commands {
namespace {

TEST(LocalTefScript, IsTheWholeExchangeOnOneLine) {
  const LocalTefExchange exchange{"GET", "http://localhost:6060", "/health", "", "", 3};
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
  const std::string hostile = "x'); Remove-Item C:\\ -Recurse; ('\n$(calc)\"`";
  const LocalTefExchange exchange{"POST", "http://127.0.0.1:6060/a", "/transactions/" + hostile + "/cancel",
                                  "tok" + hostile, "{\"k\":\"" + hostile + "\u00e9\"}", 180};
  const std::string script = build_local_tef_script(exchange);
  EXPECT_EQ(script.find('\n'), script.size() - 1);
  EXPECT_EQ(script.find("Remove-Item"), std::string::npos);
  EXPECT_EQ(script.find("calc"), std::string::npos);
  for (const auto& value : {exchange.address, exchange.path, exchange.token, exchange.payload})
    EXPECT_NE(script.find("FromBase64String('" + text::base64_encode(value) + "')"), std::string::npos) << value;
  EXPECT_NE(script.find("HttpMethod('POST')"), std::string::npos);
  EXPECT_NE(script.find("if('POST' -ceq 'POST')"), std::string::npos);
  EXPECT_NE(script.find("FromSeconds(180)"), std::string::npos);
}

class RecordingProcesses final : public platform::HiddenProcessRunner {
 public:
  std::vector<platform::HiddenProcessRequest> requests;
  std::expected<platform::HiddenProcessResult, platform::HiddenProcessError> execute(
      const platform::HiddenProcessRequest& request) override {
    requests.push_back(request);
    return platform::HiddenProcessResult{0, "{}", "", false};
  }
};

TEST(PowerShellExchangeRunner, FeedsTheScriptToAHiddenPowerShellWithALimitOfItsOwn) {
  RecordingProcesses processes;
  PowerShellExchangeRunner runner(processes);
  const LocalTefExchange exchange{"GET", "http://localhost:6060", "/health", "", "", 20};
  ASSERT_TRUE(runner.run(exchange));
  ASSERT_EQ(processes.requests.size(), 1u);
  const auto& request = processes.requests[0];
  EXPECT_EQ(request.program, "powershell.exe");
  EXPECT_EQ(request.arguments, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", "-"}));
  EXPECT_EQ(request.standard_input, build_local_tef_script(exchange));
  EXPECT_EQ(request.time_limit, std::chrono::seconds(20) + kPowerShellStartMargin);
}

}  // namespace
}  // namespace pdv::commands
