// Time from starting the app to its painted window, read the way a person sees it: a few small
// patches of the screen, polled, never a whole-screen grab (which costs 25-100 ms under Xvfb and
// would measure itself). Runs the command given after "--" several times on the display in
// DISPLAY and prints each run's time and the median, in milliseconds.
//   vantorel_startup_probe [runs] -- command [arguments...]
// A run ends when the patches have kept their values for a second; its time is the moment they
// took those final values.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::set<Window> topLevels(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::set<Window> windows;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
          attributes.width > 200 && attributes.height > 200)
        windows.insert(children[i]);
    }
    if (children) XFree(children);
  }
  return windows;
}

// A checksum of each 8 × 8 patch at fixed fractions of the window: the sidebar's header and
// controls, the toolbar, and the preview's canvas.
std::vector<unsigned long> patches(Display* display, Window window) {
  XWindowAttributes attributes;
  std::vector<unsigned long> sums;
  if (!XGetWindowAttributes(display, window, &attributes)) return sums;
  const double spots[][2] = {{0.08, 0.12}, {0.12, 0.45}, {0.12, 0.8}, {0.5, 0.03}, {0.62, 0.5}, {0.8, 0.3}, {0.9, 0.85}};
  for (const auto& spot : spots) {
    const int x = int(attributes.width * spot[0]), y = int(attributes.height * spot[1]);
    XImage* image = XGetImage(display, window, x, y, 8, 8, AllPlanes, ZPixmap);
    unsigned long sum = 0;
    if (image) {
      for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) sum = sum * 131 + XGetPixel(image, px, py);
      XDestroyImage(image);
    }
    sums.push_back(sum);
  }
  return sums;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--") != 0) runs = std::max(1, std::atoi(argv[first++]));
  if (first >= argc || std::strcmp(argv[first], "--") != 0 || first + 1 >= argc) {
    std::fprintf(stderr, "usage: %s [runs] -- command [arguments...]\n", argv[0]);
    return 2;
  }
  char** command = argv + first + 1;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const std::set<Window> before = topLevels(display);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      execvp(command[0], command);
      _exit(127);
    }
    Window window = 0;
    std::vector<unsigned long> last;
    double changedAt = -1;
    while (millisecondsSince(start) < 10000) {
      if (!window) {
        for (Window w : topLevels(display))
          if (!before.count(w)) window = w;
      }
      if (window) {
        const std::vector<unsigned long> now = patches(display, window);
        if (now != last) {
          last = now;
          changedAt = millisecondsSince(start);
        } else if (millisecondsSince(start) - changedAt > 1000) {
          break;
        }
      }
      usleep(500);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (changedAt < 0) {
      std::fprintf(stderr, "run %d: no window appeared\n", run + 1);
      continue;
    }
    std::printf("run %d: %.1f ms\n", run + 1, changedAt);
    times.push_back(changedAt);
    usleep(200000);
  }
  XCloseDisplay(display);
  if (times.empty()) return 1;
  std::sort(times.begin(), times.end());
  std::printf("median: %.1f ms over %zu runs\n", times[times.size() / 2], times.size());
  return 0;
}
