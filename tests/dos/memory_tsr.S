# MEMTSR.COM, for the DOS tests: stays resident holding all free memory but FREE_KB (96 KB unless
# assembled with --defsym FREE_KB=N): by default room for a 64 KB program and too little for its
# 64,001-byte frame buffer.
        .ifndef FREE_KB
        .set    FREE_KB, 96
        .endif
        .code16
        .text
        .globl _start
_start:
        movw    %ds:2, %dx              # the segment after this program's block (from the PSP)
        movw    %cs, %ax
        subw    %ax, %dx
        subw    $(FREE_KB * 64), %dx    # paragraphs of 16 bytes
        movw    $0x3100, %ax
        int     $0x21
        .section .note.GNU-stack, "", @progbits
