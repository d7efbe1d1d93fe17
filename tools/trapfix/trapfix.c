/* Preloaded into Wine's 32-bit loader where 32-bit code runs under qemu-user.
 *
 * qemu-user leaves the trap number of the signal frames it builds at -1. Wine's 32-bit signal handlers read
 * that number to tell a page fault from an illegal instruction, so every access violation (IsBadReadPtr,
 * Wine's own guarded reads) would become an illegal-instruction exception and end the process. This library
 * wraps the handlers installed for the fault signals and, when the frame's trap number is out of range,
 * fills in the one the kernel would have given for the signal and its si_code.
 *
 * Built freestanding (-m32 -nostdlib), so it needs no 32-bit development packages: the few types it uses are
 * declared here with the i386 Linux layout, and the real sigaction is found through dlsym at load time. */

typedef void (*sa_action_fn)(int, void *, void *);

struct i386_sigaction {          /* glibc's struct sigaction on i386 */
    sa_action_fn action;         /* sa_handler / sa_sigaction */
    unsigned long mask[32];      /* sigset_t: 1024 bits */
    int flags;
    void (*restorer)(void);
};

struct i386_siginfo_head { int signo, err, code; };

enum {
    SIGILL_ = 4, SIGTRAP_ = 5, SIGBUS_ = 7, SIGFPE_ = 8, SIGSEGV_ = 11,
    SA_SIGINFO_ = 4,
    MAX_SIGNAL = 65,
    /* ucontext_t: uc_flags, uc_link, uc_stack (3 words), then mcontext's gregs; REG_TRAPNO is gregs[12]. */
    TRAPNO_WORD = 5 + 12,
};

#define RTLD_NEXT ((void *)-1l)
extern void *dlsym(void *handle, const char *name);

typedef int (*sigaction_fn)(int, const struct i386_sigaction *, struct i386_sigaction *);
static sigaction_fn real_sigaction;
static sa_action_fn wrapped[MAX_SIGNAL];

static int is_fault_signal(int sig)
{
    return sig == SIGSEGV_ || sig == SIGBUS_ || sig == SIGILL_ || sig == SIGFPE_ || sig == SIGTRAP_;
}

/* The trap number the kernel gives for SIG with CODE. */
static int kernel_trap(int sig, int code)
{
    switch (sig) {
    case SIGSEGV_: return code == 0x80 ? 13 : 14; /* SI_KERNEL: protection fault, else page fault */
    case SIGBUS_: return code == 1 ? 17 : 14;     /* BUS_ADRALN: alignment check */
    case SIGILL_: return 6;                       /* invalid opcode */
    case SIGFPE_: return code == 1 ? 0 : code == 2 ? 4 : 16; /* divide, overflow, x87 error */
    default: return code == 2 ? 1 : 3;            /* TRAP_TRACE: single step, else breakpoint */
    }
}

static void fix_trap_then_call(int sig, void *info, void *ucontext)
{
    int *trapno = (int *)ucontext + TRAPNO_WORD;
    if (ucontext && (*trapno < 0 || *trapno > 31))
        *trapno = kernel_trap(sig, info ? ((struct i386_siginfo_head *)info)->code : 0);
    wrapped[sig](sig, info, ucontext);
}

__attribute__((constructor)) static void find_real_sigaction(void)
{
    real_sigaction = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
}

int sigaction(int sig, const struct i386_sigaction *act, struct i386_sigaction *old)
{
    if (!real_sigaction) find_real_sigaction();
    if (!real_sigaction) return -1;
    if (sig <= 0 || sig >= MAX_SIGNAL || !is_fault_signal(sig)) return real_sigaction(sig, act, old);

    struct i386_sigaction replaced;
    const struct i386_sigaction *install = act;
    sa_action_fn previous = wrapped[sig];
    /* Only handlers that take the frame are wrapped; SIG_DFL (0) and SIG_IGN (1) pass through. */
    if (act && (act->flags & SA_SIGINFO_) && (unsigned long)act->action > 1) {
        replaced = *act;
        replaced.action = fix_trap_then_call;
        install = &replaced;
    }
    int rc = real_sigaction(sig, install, old);
    if (rc == 0 && act) wrapped[sig] = install == act ? 0 : act->action;
    if (rc == 0 && old && old->action == fix_trap_then_call) old->action = previous;
    return rc;
}
