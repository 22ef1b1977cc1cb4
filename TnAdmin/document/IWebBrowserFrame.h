#pragma once

// The embedded web view's window as the document drives it when it shows a device's pages.

#include <string>

class IWebBrowserFrame {
 public:
  virtual ~IWebBrowserFrame() = default;
  // The busy animation's clip: 199 a device's own pages, 200 others.
  virtual void SetFrameAnimation(int clipId) = 0;
  virtual void Navigate(const std::string& url) = 0;
};
