#pragma once

// The common node pages that take the place of their placeholders: General, Status and
// Product Info, registered under the class names the page table knows.
void RegisterEndpointPages();
