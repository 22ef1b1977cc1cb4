#pragma once

// The Call Control, Gateway Services and MCU Services pages, registered under the class
// names the page table knows.
void RegisterRedirectionServicePages();
