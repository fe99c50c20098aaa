/* stdcall_probe.S - calls a function the way a 32-bit Windows host does and
 * records what the callee did to the stack and the callee-saved registers.
 *
 *   int32_t probeCall(const void* fn, int32_t argCount, const uint32_t* args,
 *                     uint32_t entryMisalignment)      (cdecl)
 *
 * Pushes args[argCount - 1] ... args[0], so that esp on entry to fn is
 * congruent to entryMisalignment modulo 16 (0, 4, 8 or 12), loads marker
 * values into ebx, esi, edi and ebp, calls fn and stores, in the probe*
 * variables, esp after the return minus esp before the pushes (0 when the
 * callee removed exactly its arguments, as stdcall requires) and the four
 * registers as the callee left them. Answers fn's eax. Not reentrant. */
    .intel_syntax noprefix
    .text
    .globl _probeCall
_probeCall:
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    mov dword ptr [_probeSavedFrame], ebp
    mov eax, dword ptr [ebp + 8]
    mov dword ptr [_probeTarget], eax
    mov ecx, dword ptr [ebp + 12]
    mov edx, dword ptr [ebp + 16]
    mov esi, dword ptr [ebp + 20]
    sub esp, 64
    and esp, -16
    /* Entry esp = esp - 4 * argCount - 4; pad so it is misalignment mod 16. */
    lea eax, [esi + ecx * 4 + 4]
    neg eax
    and eax, 15
    sub esp, eax
    mov dword ptr [_probeStackBefore], esp
1:
    test ecx, ecx
    jz 2f
    dec ecx
    push dword ptr [edx + ecx * 4]
    jmp 1b
2:
    mov ebx, 0x5EB05EB0
    mov esi, 0x51515151
    mov edi, 0xD1D1D1D1
    mov ebp, 0xBDBDBDBD
    call dword ptr [_probeTarget]
    mov dword ptr [_probeResult], eax
    mov eax, esp
    sub eax, dword ptr [_probeStackBefore]
    mov dword ptr [_probeStackDelta], eax
    mov dword ptr [_probeEbx], ebx
    mov dword ptr [_probeEsi], esi
    mov dword ptr [_probeEdi], edi
    mov dword ptr [_probeEbp], ebp
    mov ebp, dword ptr [_probeSavedFrame]
    lea esp, [ebp - 12]
    pop edi
    pop esi
    pop ebx
    pop ebp
    mov eax, dword ptr [_probeResult]
    ret

/* int32_t probeEntryOffset(void): esp modulo 16 on entry, for checking the
 * probe itself. Takes no arguments, so it suits either convention. */
    .globl _probeEntryOffset
_probeEntryOffset:
    mov eax, esp
    and eax, 15
    ret

    .bss
    .balign 4
    .globl _probeStackDelta
    .globl _probeEbx
    .globl _probeEsi
    .globl _probeEdi
    .globl _probeEbp
_probeSavedFrame: .space 4
_probeTarget: .space 4
_probeStackBefore: .space 4
_probeResult: .space 4
_probeStackDelta: .space 4
_probeEbx: .space 4
_probeEsi: .space 4
_probeEdi: .space 4
_probeEbp: .space 4
