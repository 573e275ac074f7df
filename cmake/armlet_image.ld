/* Layout of "Armlet.raw": one flat piece linked at address 0, entered at its
   first byte. Code first (the entry before everything else), then read-only
   data, the address words that the entry fixes, the fixing table (with
   addends on x86-64 and AArch64, without them on 32-bit ARM), and the
   writable data with the zero-filled data last, all in the file. */
ENTRY(ArmletImageEntry)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.text.armlet_entry))
    *(.text .text.* .gnu.linkonce.t.*)
  }
  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
  .data.rel.ro : { *(.data.rel.ro.local* .data.rel.ro .data.rel.ro.*) }
  .got : { *(.got) *(.igot) }
  .got.plt : { *(.got.plt) *(.igot.plt) }
  /* One of the two tables is empty: the linker names the table by its form. */
  .rela.dyn : {
    __armlet_rela_start = .;
    *(.rela.*)
  }
  .rel.dyn : {
    *(.rel.*)
    __armlet_rela_end = .;
  }
  .dynamic : { *(.dynamic) }
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  .hash : { *(.hash) }
  .gnu.hash : { *(.gnu.hash) }
  .data : { *(.data .data.* .gnu.linkonce.d.*) }
  .bss : { *(.bss .bss.* .gnu.linkonce.b.*) *(COMMON) }
  __armlet_image_end = .;

  /DISCARD/ : {
    *(.interp) *(.note .note.*) *(.comment)
    *(.eh_frame .eh_frame_hdr)
    *(.ARM.exidx .ARM.exidx.* .ARM.extab .ARM.extab.*)
  }
}
