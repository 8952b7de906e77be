// The automation build: the program exactly as shipped, except that its window
// accepts a WebKitWebDriver session. The end-to-end tests start it through
// WebKitWebDriver with their own data and config folders (XDG_DATA_HOME,
// XDG_CONFIG_HOME), so a test run never touches the user's own terminal.

#include "app/program_entry.hpp"
#include "platform/linux/host_factory.hpp"

int main() { return pdv::run_on_this_machine(pdv::platform::make_automation_host); }
