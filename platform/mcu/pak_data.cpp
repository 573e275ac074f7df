// The archive linked into flash: the bytes of TESSALO_PAK_FILE in the .pak
// section, which the linker script places and brackets with __pak_start and
// __pak_end. Without TESSALO_PAK_FILE the section is empty: a firmware with
// no archive. With TESSALO_PAK_DAMAGED its first byte is 0xFF instead, the
// damage whose report the fault tests compare with the desktop's.
#ifdef TESSALO_PAK_FILE
#ifdef TESSALO_PAK_DAMAGED
asm(".section .pak, \"a\", %progbits\n"
    ".byte 0xff\n"
    ".incbin \"" TESSALO_PAK_FILE "\", 1\n"
    ".previous\n");
#else
asm(".section .pak, \"a\", %progbits\n"
    ".incbin \"" TESSALO_PAK_FILE "\"\n"
    ".previous\n");
#endif
#endif
