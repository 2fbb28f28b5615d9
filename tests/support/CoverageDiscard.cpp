// Linked only into the coverage flavour's test programs and the sample maker: what they run
// themselves is not what the game, the editor and the tool execute, so their counts are zeroed
// before the coverage runtime writes them out at exit (it writes after every exit handler).
extern "C" void __gcov_reset(void);

namespace {

struct CoverageDiscard
{
    ~CoverageDiscard() { __gcov_reset(); }
};

CoverageDiscard coverageDiscardAtExit;

} // namespace
