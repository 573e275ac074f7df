// The archive linked into flash: the bytes of TESSALO_PAK_FILE in the .pak
// section, which the linker script places and brackets with __pak_start and
// __pak_end. Without TESSALO_PAK_FILE the section is empty: a firmware with
// no archive.
#ifdef TESSALO_PAK_FILE
asm(".section .pak, \"a\", %progbits\n"
    ".incbin \"" TESSALO_PAK_FILE "\"\n"
    ".previous\n");
#endif
