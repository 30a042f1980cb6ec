#pragma once
// The request check's hosts: the services' current ones, for the window and korvane-cli alike.
#include "korvane/analysis/service_hosts.h"
#include "korvane/transfer/request_check.h"

namespace korvane::rules {

inline RequestCheckHosts ServiceRequestCheckHosts() {
  RequestCheckHosts h;
  h.youTubeDomain = YouTubeWebHost;
  h.myWorldVideoHost = MailVideoHost;
  h.myWorldVideoCdn = MailVideoCdnDomain;
  h.googleVideoDomain = GoogleVideoDomain;
  h.intvDomain = IntvDomain;
  h.narodTvDomain = NarodTvDomain;
  h.bigmirDomain = BigmirDomain;
  h.tvigleWebHost = TvigleWebHost;
  h.yandexMusicHost = YandexMusicHost;
  h.soundCloudDomain = SoundCloudDomain;
  return h;
}

}  // namespace korvane::rules
