// The address the system opener gets for an outside link of the dashboard: a mail address
// without the parameters that attach a local file, everything else as the page wrote it.

#include "dashboard/opener_address.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(OpenerAddress, MailAddressesLoseOnlyTheirAttachments) {
  struct Case {
    const char* target;
    const char* opened;
  };
  const Case cases[] = {
      {"mailto:a@example.com?attach=/home/u/.ssh/id_ed25519", "mailto:a@example.com"},
      // Any case of the name, the longer name, an encoded name; the others stay in order.
      {"mailto:a@example.com?subject=Logs&ATTACH=/etc/passwd&body=Hi%20there",
       "mailto:a@example.com?subject=Logs&body=Hi%20there"},
      {"MAILTO:a@example.com?Attachment=%2Fhome%2Fu%2F.netrc&cc=b@example.com",
       "mailto:a@example.com?cc=b@example.com"},
      {"mailto:a@example.com?%61ttach=file:///etc/shadow&attach&subject=x#top",
       "mailto:a@example.com?subject=x#top"},
      // Nothing to remove: the text as it was, an empty query included.
      {"mailto:a@example.com?subject=attach&attachments=x&to=attach%3D1",
       "mailto:a@example.com?subject=attach&attachments=x&to=attach%3D1"},
      {"mailto:a@example.com?", "mailto:a@example.com?"},
      {"mailto:a@example.com", "mailto:a@example.com"},
      // Only mail addresses are touched.
      {"https://example.com/share?attach=/etc/passwd",
       "https://example.com/share?attach=/etc/passwd"},
  };
  for (const auto& [target, opened] : cases) {
    auto url = parse_url(target);
    ASSERT_TRUE(url.has_value()) << target;
    EXPECT_EQ(opener_address(*url), opened) << target;
  }
}

}  // namespace
}  // namespace morvane
