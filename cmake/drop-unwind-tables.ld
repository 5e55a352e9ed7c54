/* Added to the linker's own script for the installer (INSERT): drops the
   DWARF unwind tables that the prebuilt start-up and library objects carry.
   The installer never unwinds: it is built without exceptions and links no
   unwinder, so nothing reads them. The tables of crtbegin.o and crtend.o
   stay, so that the frame list crtbegin.o's start-up code would hand to a
   loaded libgcc DLL remains a well-formed, ended one. */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame) }
}
INSERT BEFORE .eh_frame;
