#pragma once
// The stacks of the program's threads.

namespace pendara::toolkit {

// Every thread made from now on gets a stack of a size of the program's
// own, not the 8 MB that glibc reserves after the stack limit: under a
// limit of address space a thread that cannot be made hangs Qt's raster
// engine, which hands a large fill to threads of its pool and waits for
// them for good.
void UseSmallThreadStacks();

}  // namespace pendara::toolkit
