/*
 * Writes the PowerShell text that sends one HTTP request and prints the status and body as compact
 * JSON, which the bridge then parses. The variables are decoded first, then the client and request
 * are built from them, and the request is sent inside a try block.
 */
#include "commands/local_tef_script.hpp"

#include "text/base64.hpp"

namespace pdv::commands {
namespace {

// Base64 has no quote or dollar sign, so a value cannot end the literal around it: "/health"
// stands as 'L2hlYWx0aA=='.
std::string decoded(std::string_view variable, std::string_view value) {
  return "$" + std::string(variable) + "=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" +
         text::base64_encode(value) + "'));";
}

}  // namespace

std::string build_local_tef_script(const platform::LocalTefExchange& exchange) {
  const std::string& method = exchange.method;
  std::string script;
  script += "$ErrorActionPreference='Stop';";
  // $false leaves out the byte order mark, which would otherwise precede the JSON.
  script += "[Console]::OutputEncoding=New-Object System.Text.UTF8Encoding($false);";
  script += "Add-Type -AssemblyName System.Net.Http;";
  script += decoded("endpoint", exchange.address);
  script += decoded("path", exchange.path);
  script += decoded("token", exchange.token);
  script += decoded("payload", exchange.payload);
  script += "$handler=New-Object System.Net.Http.HttpClientHandler;";
  // A redirect comes back as a response and is not followed, so the request stays at the validated
  // address.
  script += "$handler.AllowAutoRedirect=$false;";
  script += "$handler.UseProxy=$false;";
  script += "$client=New-Object System.Net.Http.HttpClient($handler);";
  script += "$client.Timeout=[TimeSpan]::FromSeconds(" + std::to_string(exchange.timeout_seconds) + ");";
  script += "$client.DefaultRequestHeaders.Accept.ParseAdd('application/json');";
  script += "if($token -ne ''){$client.DefaultRequestHeaders.Authorization="
            "New-Object System.Net.Http.Headers.AuthenticationHeaderValue('Bearer',$token)};";
  script += "$request=New-Object System.Net.Http.HttpRequestMessage("
            "(New-Object System.Net.Http.HttpMethod('" + method + "')),($endpoint+$path));";
  script += "if('" + method + "' -ceq 'POST'){$request.Content="
            "New-Object System.Net.Http.StringContent($payload,[Text.Encoding]::UTF8,'application/json')};";
  // Set beforehand so that the finally block can tell whether a response exists to dispose of when
  // sending fails.
  script += "$response=$null;";
  script += "try{";
  script += "$response=$client.SendAsync($request).GetAwaiter().GetResult();";
  script += "$body=$response.Content.ReadAsStringAsync().GetAwaiter().GetResult();";
  script += "[ordered]@{status=[int]$response.StatusCode;body=$body}|ConvertTo-Json -Compress";
  script += "}finally{";
  script += "$request.Dispose();if($response -ne $null){$response.Dispose()};$client.Dispose()";
  script += "}\n";
  return script;
}

}  // namespace pdv::commands
