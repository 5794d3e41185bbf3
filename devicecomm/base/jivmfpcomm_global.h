/*
 * Marks the symbols the library exports; empty for its users.
 */
#pragma once

#if defined(JIVMFPCOMM_LIBRARY)
#define JIVMFPCOMM_EXPORT __attribute__((visibility("default")))
#else
#define JIVMFPCOMM_EXPORT
#endif
