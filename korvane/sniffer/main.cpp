// korvane-sniffer: captures TCP over IPv4 and IPv6 on every interface and writes the packets to
// standard output as a pcap stream, one flush per packet, for Korvane to read. It holds the
// raw-capture right only until the capture is open, takes no option that names a file, an
// interface or a filter, and ends when its reader closes the pipe or its parent ends. SIGTERM
// ends it after the packets already captured are written: a stop loses nothing seen before it.
//   korvane-sniffer           capture until stopped
//   korvane-sniffer --check   open the capture, drop the right, say whether it worked
// Exit codes: 0 ended normally or check passed, 2 bad usage, 3 capture failed, 4 no permission.
#include <linux/capability.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kExitUsage = 2, kExitCaptureFailed = 3, kExitNoPermission = 4;

// Clears every capability set of the process (effective, permitted, inheritable, ambient) and
// forbids regaining any through exec; true when nothing is left.
bool DropCapabilities() {
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // Needs CAP_SETPCAP, which a file-capability install does not grant; the cleared permitted
  // set below is what matters.
  for (int cap = 0; cap <= CAP_LAST_CAP; ++cap) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capset, &header, data) != 0) return false;
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const auto& d : data)
    if (d.effective || d.permitted || d.inheritable) return false;
  return true;
}

int Fail(int code, std::string_view what, const char* detail) {
  std::fprintf(stderr, "korvane-sniffer: %.*s: %s\n", static_cast<int>(what.size()), what.data(), detail);
  return code;
}

pcap_dumper_t* g_dumper = nullptr;
bool g_writeFailed = false;
pcap_t* g_capture = nullptr;

void StopCapture(int) { pcap_breakloop(g_capture); }

void Write(u_char*, const pcap_pkthdr* header, const u_char* bytes) {
  pcap_dump(reinterpret_cast<u_char*>(g_dumper), header, bytes);
  if (pcap_dump_flush(g_dumper) != 0) g_writeFailed = true;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t parent = getppid();
  // Ends with the program that started it, even if that one is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
  if (getppid() != parent) return 0;
  // A closed pipe must show up as a failed write, not kill the capture mid-record.
  signal(SIGPIPE, SIG_IGN);

  bool check = false;
  if (argc == 2 && std::string_view(argv[1]) == "--check") {
    check = true;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: korvane-sniffer [--check]\n");
    return kExitUsage;
  }

  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* p = pcap_create("any", errbuf);
  if (!p) return Fail(kExitCaptureFailed, "any", errbuf);
  pcap_set_snaplen(p, 262144);
  pcap_set_promisc(p, 0);
  pcap_set_immediate_mode(p, 1);
  // The kernel ring holds packets while the helper waits for the processor. libpcap's default
  // (2 MB) is a few slots of full-size loopback frames: a busy moment overflowed it and dropped
  // packets of the exchange being watched.
  pcap_set_buffer_size(p, 64 << 20);
  int rc = pcap_activate(p);
  if (rc < 0) {
    const bool denied = rc == PCAP_ERROR_PERM_DENIED;
    Fail(denied ? kExitNoPermission : kExitCaptureFailed, "any", pcap_geterr(p));
    pcap_close(p);
    return denied ? kExitNoPermission : kExitCaptureFailed;
  }
  bpf_program filter{};
  if (pcap_compile(p, &filter, "tcp", 1, PCAP_NETMASK_UNKNOWN) != 0 || pcap_setfilter(p, &filter) != 0)
    return Fail(kExitCaptureFailed, "filter", pcap_geterr(p));
  pcap_freecode(&filter);
  if (!DropCapabilities()) return Fail(kExitCaptureFailed, "capabilities", std::strerror(errno));

  if (check) {
    std::printf("korvane-sniffer: capture permitted\n");
    pcap_close(p);
    return 0;
  }
  g_capture = p;
  struct sigaction stop {};
  stop.sa_handler = StopCapture;
  sigaction(SIGTERM, &stop, nullptr);
  g_dumper = pcap_dump_fopen(p, stdout);
  if (!g_dumper) return Fail(kExitCaptureFailed, "output", pcap_geterr(p));
  if (pcap_dump_flush(g_dumper) != 0) return 0;
  while (!g_writeFailed) {
    rc = pcap_dispatch(p, -1, Write, nullptr);
    if (rc == PCAP_ERROR) return Fail(kExitCaptureFailed, "any", pcap_geterr(p));
    if (rc == PCAP_ERROR_BREAK) break;
  }
  // Stopped: what the kernel holds already was seen before the stop. One pass, so that
  // traffic arriving meanwhile cannot keep it going.
  if (!g_writeFailed && pcap_setnonblock(p, 1, errbuf) == 0) pcap_dispatch(p, -1, Write, nullptr);
  return 0;
}
