/* The memory of a Cortex-M7 board with 2 MiB of flash and 1 MiB of RAM, as
 * qemu-system-arm's mps2-an500 gives it (its larger memories are cut down
 * to these by the MPU, startup.cpp): code, constants and the linked-in
 * Data.pak in flash, read in place; in RAM the program's stack at the
 * bottom (the MPU guards the addresses below it), static data, the heap of
 * the C library and, at the top, the stack of the fault handlers.
 * docs/mcu.md shows the map. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 2M
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 1M
}

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 16K;
HANDLER_STACK_SIZE = 2K;

ENTRY(BoardReset)

SECTIONS
{
  .vectors ORIGIN(FLASH) : { KEEP(*(.vectors)) } > FLASH

  .text : {
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __preinit_array_start = .;
    KEEP(*(.preinit_array))
    __preinit_array_end = .;
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    __fini_array_start = .;
    KEEP(*(SORT(.fini_array.*)))
    KEEP(*(.fini_array))
    __fini_array_end = .;
  } > FLASH
  .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > FLASH
  .ARM.exidx : {
    __exidx_start = .;
    *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    __exidx_end = .;
  } > FLASH

  /* The archive, read in place by the armlet. */
  .pak : ALIGN(4) {
    __pak_start = .;
    KEEP(*(.pak))
    __pak_end = .;
  } > FLASH

  .stack (NOLOAD) : ALIGN(8) {
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;
  } > RAM

  .data : ALIGN(4) {
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(4);
    __data_end = .;
  } > RAM AT > FLASH
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > RAM

  /* Everything up to the fault handlers' stack. */
  .heap (NOLOAD) : ALIGN(8) {
    __heap_start = .;
    . = ORIGIN(RAM) + LENGTH(RAM) - HANDLER_STACK_SIZE;
    __heap_end = .;
  } > RAM

  .handler_stack (NOLOAD) : ALIGN(8) {
    . += HANDLER_STACK_SIZE;
    __handler_stack_top = .;
  } > RAM

  /DISCARD/ : { *(.note.GNU-stack) *(.gnu_debuglink) }
}
