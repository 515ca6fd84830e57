// The Wayland module's file, built first and taken into the program's as it is.
#include "app/wayland_module.h"

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl brellix_wayland_module_begin\n"
    ".hidden brellix_wayland_module_begin\n"
    "brellix_wayland_module_begin:\n"
    ".incbin \"" BRELLIX_WAYLAND_MODULE_FILE "\"\n"
    ".globl brellix_wayland_module_end\n"
    ".hidden brellix_wayland_module_end\n"
    "brellix_wayland_module_end:\n"
    ".previous\n");

extern "C" const unsigned char brellix_wayland_module_begin[];
extern "C" const unsigned char brellix_wayland_module_end[];

namespace brellix {

std::span<const unsigned char> WaylandModuleImage() {
  return {brellix_wayland_module_begin, brellix_wayland_module_end};
}

}  // namespace brellix
