/*
 * Asks glibc to hand unused heap memory back to the system.
 */
#include "platform/free_memory.hpp"

#include <malloc.h>

namespace pdv::platform {

void return_free_memory_to_system() { malloc_trim(0); }

}  // namespace pdv::platform
