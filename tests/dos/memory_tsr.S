# MEMTSR.COM, for the DOS tests: stays resident holding all free memory but 96 KB, room for a
# 64 KB program and too little for its 64,001-byte frame buffer.
        .code16
        .text
        .globl _start
_start:
        movw    %ds:2, %dx              # the segment after this program's block (from the PSP)
        movw    %cs, %ax
        subw    %ax, %dx
        subw    $0x1800, %dx            # 96 KB
        movw    $0x3100, %ax
        int     $0x21
        .section .note.GNU-stack, "", @progbits
