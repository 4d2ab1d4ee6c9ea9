// Times the window's start-up as a user sees it: from starting a program to the first picture
// in its window, on the X display of $DISPLAY (e.g. an Xvfb). Each program given is run the
// same number of times, in turn, so that they share the machine's load alike; the median and
// the fastest run of each are printed beside the goal.
//   first_picture [--runs N] [--goal-ms M] -- /old/velmora --no-sound -- build/velmora --no-sound
// A program's window counts from the moment it is mapped and shows a pixel that is not black.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool ShowsAPicture(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < attributes.height && !lit; y += 2) {
    for (int x = 0; x < attributes.width && !lit; ++x)
      lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  }
  XDestroyImage(image);
  return lit;
}

// Milliseconds from the fork to the first picture, or -1 after ten seconds without one.
double TimeOnce(Display* display, const std::vector<std::string>& command) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The program's console output goes nowhere (a descriptor, not stdio, after fork).
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Window window = 0;
  double ms = -1;
  while (Clock::now() - start < std::chrono::seconds(10)) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && window == 0) {
        window = event.xmap.window;
        if (std::getenv("FIRST_PICTURE_DEBUG") != nullptr) {
          std::fprintf(stderr, "mapped after %.1f ms\n",
                       std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
      }
    }
    if (window != 0 && ShowsAPicture(display, window)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XSelectInput(display, DefaultRootWindow(display), NoEventMask);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  double goal = 80;
  std::vector<std::vector<std::string>> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (word == "--goal-ms" && i + 1 < argc) {
      goal = std::atof(argv[++i]);
    } else if (word == "--") {
      commands.emplace_back();
    } else if (!commands.empty()) {
      commands.back().push_back(word);
    }
  }
  if (commands.empty() || runs < 1) {
    std::fprintf(stderr, "usage: first_picture [--runs N] [--goal-ms M] -- program args...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_picture: no X display\n");
    return 2;
  }
  std::vector<std::vector<double>> times(commands.size());
  for (int run = 0; run < runs; ++run) {
    for (size_t c = 0; c < commands.size(); ++c) times[c].push_back(TimeOnce(display, commands[c]));
  }
  for (size_t c = 0; c < commands.size(); ++c) {
    std::vector<double> t;
    for (double ms : times[c]) {
      if (ms >= 0) t.push_back(ms);
    }
    if (t.empty()) {
      std::printf("%s: no picture in any run\n", commands[c].front().c_str());
      continue;
    }
    std::sort(t.begin(), t.end());
    std::string line;
    for (const std::string& word : commands[c]) line += word + " ";
    std::printf("%-50s median %6.1f ms  fastest %6.1f ms  goal %.0f ms  median/goal %.2f%s\n",
                line.c_str(), t[t.size() / 2], t.front(), goal, t[t.size() / 2] / goal,
                t.size() < times[c].size() ? "  (some runs showed no picture)" : "");
  }
  XCloseDisplay(display);
  return 0;
}
