#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace test_support {

Child_Outcome run_child(const std::vector<std::string>& args, const Output_Watch& watch, int timeout_seconds) {
    Child_Outcome o;
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return o;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return o;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The child takes SIGINT and SIGPIPE with the default mask and disposition,
    // whatever the test harness set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        o.err = "posix_spawn failed";
        return o;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
    Clock::time_point triggered{};
    bool acted = false;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&o.out, &o.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (Clock::now() > deadline) {
            o.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, 50) < 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds -= 1;
            }
        }
        if (watch && !acted && watch(pid, o.out, o.err)) {
            acted = true;
            triggered = Clock::now();
        }
    }
    for (pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (acted) o.seconds_after_trigger = std::chrono::duration<double>(Clock::now() - triggered).count();
    o.exited = WIFEXITED(status);
    if (o.exited) o.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

namespace {

/// Everything tmux prints for `tmux_command`.
std::string output_of(const std::string& tmux_command) {
    std::string text;
    if (FILE* p = popen(tmux_command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        pclose(p);
    }
    return text;
}

}  // namespace

Terminal_Outcome terminal_after(const std::string& command, int columns, int rows) {
    Terminal_Outcome o;
    // A server of its own per call: one just told to exit may still be going
    // away when the next call starts, and would take the new session with it.
    static int calls = 0;
    calls += 1;
    const std::string session = "vesk_screen_" + std::to_string(getpid()) + "_" + std::to_string(calls);
    const std::string tmux = "tmux -L " + session + " ";
    const std::string script = "/tmp/" + session + ".sh";
    const std::string done = "/tmp/" + session + ".done";
    std::remove(done.c_str());
    // The command's status is written to the marker file once it ended; the
    // pane stays open after it so that its last screen and modes can be read.
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        // A line first, as a shell prompt would leave: an erase from the top
        // left corner makes tmux push the whole screen into the history, and
        // a first frame drawn there would show up as a frame left behind.
        std::fprintf(f, "echo\n%s\necho $? > %s.tmp && mv %s.tmp %s\nsleep 60\n", command.c_str(), done.c_str(),
                     done.c_str(), done.c_str());
        std::fclose(f);
    } else {
        return o;
    }
    // No configuration file, and a history long enough for a whole run.
    const std::string start = tmux + "-f /dev/null start-server \\; set-option -g history-limit 200000 \\; " +
                              "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                              " -s " + session + " 'bash " + script + "'";
    if (std::system(start.c_str()) != 0) return o;
    for (int i = 0; i < 1200 && access(done.c_str(), F_OK) != 0; i++) usleep(50 * 1000);
    usleep(300 * 1000);  // let tmux take in the last output
    // From the start of the history: lines scrolled off the screen count too.
    o.screen = output_of(tmux + "capture-pane -p -S - -t " + session);
    const std::string flags = output_of(tmux + "display-message -p -t " + session + " '#{cursor_flag}#{wrap_flag}'");
    o.cursor_shown = flags.size() >= 2 && flags[0] == '1';
    o.wrap_on = flags.size() >= 2 && flags[1] == '1';
    if (FILE* f = std::fopen(done.c_str(), "r")) {
        if (std::fscanf(f, "%d", &o.exit_code) != 1) o.exit_code = -1;
        std::fclose(f);
    }
    if (std::system((tmux + "kill-server 2>/dev/null").c_str()) != 0) {
        // the server may already be gone; nothing to clean up then
    }
    std::remove(done.c_str());
    std::remove(script.c_str());
    return o;
}

std::string terminal_screen_after(const std::string& command, int columns, int rows) {
    return terminal_after(command, columns, rows).screen;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

}  // namespace test_support
