# The real PC's start-up for a .COM program (loaded at CS:0100h with CS = DS = ES = SS):
# processor class by the flag tests, refusal below a 386 or in virtual 8086 mode, the .COM's
# memory shrunk to its 64 KB, the BSS cleared, flat real mode, static constructors, then the
# program's entry velmora_dos_main. Also the interrupt entries the run-time installs.
        .code16
        .section .text.start, "ax", @progbits
        .globl _start
_start:
        cld
        # Bits 12..15 of the flags: always set on an 8086, never settable on a 286 in real
        # mode, settable on a 386.
        pushf
        popw    %cx
        movw    %cx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lcpu8086
        movw    %cx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0x7000, %ax
        jz      .Lcpu286
        movb    $2, pc_dos_processor_class
        jmp     .Lcpu386
.Lcpu8086:
        pushw   %cx
        popf
        movb    $0, pc_dos_processor_class
        jmp     .Lrefuse
.Lcpu286:
        movb    $1, pc_dos_processor_class
.Lrefuse:
        # Only 8086 instructions up to here: the program's message, then exit code 1.
        movw    velmora_processor_message, %si
        call    .Lteletype
        movw    $.Lline_break, %si
        call    .Lteletype
        movw    $0x4C01, %ax
        int     $0x21
.Lteletype:
        lodsb
        testb   %al, %al
        jz      1f
        movb    $0x0E, %ah
        xorw    %bx, %bx
        int     $0x10
        jmp     .Lteletype
1:      ret

.Lcpu386:
        movzwl  %sp, %esp
        # In virtual 8086 mode (EMM386 and the like) segment limits cannot be raised.
        smsw    %ax
        testb   $1, %al
        jz      1f
        movw    $.Lv86_message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
1:
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        # A .COM owns all free memory at start: keep 64 KB, so DOS can hand out the rest.
        movw    $0x4A00, %ax
        movw    $0x1000, %bx
        int     $0x21

        # Flat real mode: load every data segment register with a 4 GB descriptor in
        # protected mode, then reload the real-mode values; the limits stay.
        xorl    %eax, %eax
        movw    %cs, %ax
        shll    $4, %eax
        addl    $.Lgdt, %eax
        movl    %eax, .Lgdtr + 2
        cli
        lgdtl   .Lgdtr
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f
1:      movw    $8, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     1f
1:      movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %bx, %fs
        movw    %bx, %gs
        movw    %bx, %ss
        sti

        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        movl    (%si), %eax
        calll   *%eax
        addw    $4, %si
        jmp     1b
2:      calll   velmora_dos_main
        hlt

# Ctrl-Break (int 1Bh, called by the BIOS keyboard handler): note the break, nothing else.
        .globl pc_dos_break_handler
pc_dos_break_handler:
        movb    $1, %cs:pc_dos_break_flag
# Ctrl-C noticed by DOS (int 23h): ignored, the program goes on.
        .globl pc_dos_ignore_interrupt
pc_dos_ignore_interrupt:
        iret

# Routine entries: each pushes its slot number and goes to the common part, which saves the
# registers, switches to the program's interrupt stack with the segments the compiled code
# expects, and calls pc_dos_call_routine(slot).
        .macro routine_stub n
.Lstub\n:
        pushw   $\n
        jmp     .Lroutine_common
        .endm
        routine_stub 0
        routine_stub 1
        routine_stub 2
        routine_stub 3
.Lroutine_common:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %sp, %bp
        movzwl  40(%bp), %ebx
        movw    %ss, %cx
        movl    %esp, %edx
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $pc_dos_interrupt_stack_top, %esp
        pushl   %edx
        pushw   %cx
        cld
        pushl   %ebx
        calll   pc_dos_call_routine
        addl    $4, %esp
        popw    %cx
        popl    %edx
        movw    %cx, %ss
        movl    %edx, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp
        iret

        .section .rodata
        .globl pc_dos_routine_stubs
        .balign 4
pc_dos_routine_stubs:
        .long   .Lstub0, .Lstub1, .Lstub2, .Lstub3
.Lline_break:
        .asciz  "\r\n"
.Lv86_message:
        .ascii  "Cannot run in virtual 8086 mode: start without EMM386 or a similar memory manager.\r\n$"

        .data
        .globl pc_dos_processor_class
pc_dos_processor_class:
        .byte   0
        .balign 8
.Lgdt:
        .quad   0
        # Data, base 0, limit 4 GB (4 KB granules), 16-bit: only the limit matters back in
        # real mode.
        .word   0xFFFF, 0x0000
        .byte   0x00, 0x92, 0x8F, 0x00
.Lgdtr:
        .word   15
        .long   0

        .bss
        .globl pc_dos_break_flag
pc_dos_break_flag:
        .byte   0
        .balign 16
        .space  4096
pc_dos_interrupt_stack_top:
        .section .note.GNU-stack, "", @progbits
