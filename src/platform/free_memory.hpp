#pragma once
// Hands memory the program has freed back to the system. A snapshot save
// builds and frees hundreds of megabytes in small pieces (the parsed
// catalogue); the allocator keeps such memory for reuse, so without this the
// program would stay that much larger for the rest of the day.

namespace pdv::platform {

void return_free_memory_to_system();

}  // namespace pdv::platform
