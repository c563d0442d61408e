// Memory running out in the middle of Process, in a child process whose address space is
// limited a little above what the window already uses: the run must end in the one message,
// the window must go on, and closing it must still save the settings. Whatever allocation fails
// first, nothing may throw again while the stack unwinds (that ends the program at once).

#include <sys/resource.h>
#include <unistd.h>

#include <QLineEdit>
#include <fstream>
#include <string>

#include "preffile.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Exit statuses of the child, one per broken promise.
enum ChildExit { kFine = 0, kNoLimit = 2, kWrongMessage = 3, kStillProcessing = 4, kNotSaved = 5 };

std::uint64_t AddressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        std::uint64_t kilobytes = 0;
        if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
    }
    return 0;
}

class OutOfMemoryTest : public WindowTest {
protected:
    // Runs in the forked child; its exit status tells the parent what went wrong.
    [[noreturn]] void processUnderLimit(std::uint64_t headroom) {
        alarm(120);  // a child that hangs fails instead of holding the suite
        const rlimit limit{AddressSpaceBytes() + headroom, RLIM_INFINITY};
        if (limit.rlim_cur <= headroom || setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNoLimit);
        trigger("Action_Make");
        if (m_reporter.texts != QStringList{"Out of memory."}) _exit(kWrongMessage);
        if (m_form->isProcessing()) _exit(kStillProcessing);
        child<QLineEdit>("Edit_Spot").setText("512");
        m_form->close();
        if (LoadPrefs(prefPath()).spot != "512") _exit(kNotSaved);
        _exit(kFine);
    }
};

TEST_F(OutOfMemoryTest, ProcessEndsInTheMessageAndTheSettingsAreSaved) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    // The child runs the test again from the start, with threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not shown: the raster painter hands large fills to threads, and a thread that cannot get
    // its stack under the limit leaves the painter waiting for ever; no painting allocates
    // the program's memory anyway.
    m_form = std::make_unique<TForm1>(FormServices{prefPath(), &m_reporter, &m_chooser});
    // A black square at resolution 40: a map of 6.5 M points and a program of 2 M lines, far
    // more than the headroom takes.
    QImage black = WhiteImage(1500, 1500);
    black.fill(Qt::black);
    open(writeBitmap(QStringLiteral("black.bmp"), black));
    child<QLineEdit>("Edit_resolution").setText("40");
    QApplication::processEvents();
    // From the first program blocks to deep into the program.
    for (const int megabytes : {16, 48, 96}) {
        SCOPED_TRACE(megabytes);
        EXPECT_EXIT(processUnderLimit(std::uint64_t(megabytes) << 20),
                    ::testing::ExitedWithCode(kFine), "");
    }
}

}  // namespace
}  // namespace sparkburn::test
