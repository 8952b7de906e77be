// The program's entry: everything happens in run().

#include "app/program_entry.hpp"
#include "platform/linux/host_factory.hpp"

int main() { return pdv::run_on_this_machine(pdv::platform::make_desktop_host); }
