/* VELMORA.COM: one segment, loaded at offset 100h after the program segment prefix. The BSS
   and the stack (from FFFEh down) follow the file's image in the same 64 KB. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*))) KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
/* At least 8 KB of stack below the top of the segment. */
ASSERT(__bss_end <= 0xE000, "VELMORA.COM: code, data and BSS leave too little stack")
