/* The test programs: flat .COM files at offset 100h. */
SECTIONS
{
  . = 0x100;
  .text : { *(.text) }
  /DISCARD/ : { *(.note*) }
}
