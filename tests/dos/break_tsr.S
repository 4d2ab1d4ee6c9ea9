# BRKTSR.COM, for the DOS tests: stays resident on the timer interrupt and, at its 100th tick,
# does what the BIOS keyboard handler does on Ctrl-Break: empties the keyboard buffer, stores
# one 0000h keystroke and calls int 1Bh.
        .code16
        .text
        .globl _start
_start:
        jmp     install

old08:  .long   0
ticks:  .word   0

handler:
        pushf
        lcall   *%cs:old08
        incw    %cs:ticks
        cmpw    $100, %cs:ticks
        jne     1f
        pushw   %ax
        pushw   %bx
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x80, %bx               # the buffer's start
        movw    %bx, 0x1A               # head
        movw    $0, (%bx)
        addw    $2, %bx
        movw    %bx, 0x1C               # tail: one keystroke
        popw    %ds
        popw    %bx
        popw    %ax
        int     $0x1B
1:      iret
resident_end:

install:
        movw    $0x3508, %ax
        int     $0x21
        movw    %bx, old08
        movw    %es, old08 + 2
        movw    $handler, %dx
        movw    $0x2508, %ax
        int     $0x21
        movw    $resident_end + 15, %dx   # paragraphs from the PSP on
        movb    $4, %cl
        shrw    %cl, %dx
        movw    $0x3100, %ax
        int     $0x21
        .section .note.GNU-stack, "", @progbits
