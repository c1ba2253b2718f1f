/*
 * Runs shell commands as child processes and collects their standard output through a pipe.
 * readLine and wait both fill m_output through readMore, so a line that readLine has returned is
 * missing from the result of wait. A positive m_id means a child not yet reaped; wait sets it to
 * -1, after which signals and the destructor leave the old number alone. runCommand adds a
 * measurement of memory, and ffmpeg builds on it.
 */
#include "tests/support/Process.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

double toSeconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

Process::Process(const std::string& command)
{
    std::array<int, 2> ends{};
    // O_CLOEXEC keeps both ends out of other programs started meanwhile; the dup2 below gives the
    // shell a copy without that flag.
    if (pipe2(ends.data(), O_CLOEXEC) != 0 || (m_id = fork()) < 0)
        throw std::runtime_error("cannot start " + command);
    if (m_id == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL); // a crashed test leaves no server behind
        dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    // Parent and child both set the group, so it exists before a signal is sent, whichever of them
    // runs first.
    setpgid(m_id, m_id);
    // As long as this process held the writing end, read would never report the end of the output.
    close(ends[1]);
    m_pipe = ends[0];
}

Process::~Process()
{
    if (m_id > 0) {
        sendSignal(SIGKILL);
        waitpid(m_id, nullptr, 0);
    }
    close(m_pipe);
}

bool Process::readMore()
{
    std::array<char, 65536> chunk;
    const ssize_t count = read(m_pipe, chunk.data(), chunk.size());
    if (count > 0)
        m_output.append(chunk.data(), static_cast<size_t>(count));
    // An interrupted read counts as progress, so that the callers try again; false means the end
    // or an error.
    return count > 0 || (count < 0 && errno == EINTR);
}

std::string Process::readLine(std::chrono::milliseconds limit)
{
    size_t end = 0;
    while ((end = m_output.find('\n')) == std::string::npos) {
        pollfd request{m_pipe, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(limit.count())) == 0 || !readMore())
            throw std::runtime_error("the process wrote no further line, only: " + m_output);
    }
    std::string line = m_output.substr(0, end);
    m_output.erase(0, end + 1);
    return line;
}

void Process::sendSignal(int signal) const
{
    // A negative number addresses the whole group. Without the test, an m_id of -1 would turn into
    // process 1.
    if (m_id > 0)
        kill(-m_id, signal);
}

double Process::cpuSeconds() const
{
    std::ifstream file("/proc/" + std::to_string(m_id) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // proc(5): the name in parentheses may hold spaces; utime and stime are the 12th and 13th fields after
    // it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 11 && fields >> field; ++i) {
    }
    long long user = 0, system = 0;
    if (!(fields >> user >> system))
        throw std::runtime_error("cannot read the times of process " + std::to_string(m_id));
    // The times are in clock ticks: 150 of them at 100 a second are 1.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

CommandResult Process::wait()
{
    // The output is drained before waiting, as a child blocked on a full pipe would never exit. A
    // descendant that keeps standard output open holds this loop up too.
    while (readMore()) {
    }
    int status = 0;
    rusage usage{};
    if (m_id <= 0 || wait4(std::exchange(m_id, -1), &status, 0, &usage) < 0)
        throw std::runtime_error("no process to wait for");
    // An end by signal 9 is reported as 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), std::exchange(m_output, {}),
            toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime), usage.ru_maxrss};
}

CommandResult runCommand(const std::string& command)
{
    // A forked child counts the pages that it shares with this process until it runs another program, so
    // the kernel's peak of the shell is at least what this process held then, which grows from test to
    // test. GNU time, small as it starts the shell, tells the peak of the shell and what it runs alone.
    const TempDir folder;
    const std::string peakFile = folder.path("peak");
    std::string quoted = "'";
    // A quote has to close the quoted text, stand escaped and open it again: it's becomes
    // 'it'\''s'.
    for (const char c : command)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // With -q, time writes no remark on a failing status into the peak file, where the number must
    // come first.
    CommandResult result =
        Process("exec /usr/bin/time -q -f %M -o " + peakFile + " /bin/sh -c " + quoted + " sh").wait();
    std::istringstream peak(readText(peakFile));
    if (!(peak >> result.peakKilobytes))
        throw std::runtime_error("no peak of memory measured for " + command);
    return result;
}

Bytes ffmpeg(const std::string& arguments)
{
    const CommandResult result = runCommand("ffmpeg -nostdin -v error -y " + arguments);
    if (result.exitStatus != 0)
        throw std::runtime_error("ffmpeg failed: " + arguments);
    return {result.output.begin(), result.output.end()};
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
