// What the Google sign-in pieces answer when they fail: the texts the workspace shows.
#pragma once

#include <string_view>

namespace orvane::account {

// The most general text, with no cause and no advice.
inline constexpr std::string_view kSignInFailed = "The operation could not be completed.";
inline constexpr std::string_view kSignInServiceUnavailable =
    "Sign-in service is temporarily unavailable. Please retry.";
inline constexpr std::string_view kGoogleNotEnabled =
    "Google sign-in has not been enabled for this app yet.";
// A separate text from the one below, so that failing to bind the listener and failing to read its
// address can be told apart.
inline constexpr std::string_view kListenerNotBound =
    "Could not start Google sign-in on this computer.";
inline constexpr std::string_view kListenerAddressUnreadable = "Could not start Google sign-in.";
inline constexpr std::string_view kInvalidSignInConfiguration = "Invalid sign-in configuration.";
// Unlike kSignInCancelled below, this one asks the person to try again.
inline constexpr std::string_view kSignInRefusedInBrowser =
    "Google sign-in was cancelled. Please try again.";
inline constexpr std::string_view kCallbackConnectionFailed = "Google sign-in connection failed.";
inline constexpr std::string_view kSignInTimedOut = "Google sign-in timed out. Please try again.";
inline constexpr std::string_view kExchangeNotFinished =
    "Could not finish Google sign-in. Please try again.";
inline constexpr std::string_view kExchangeNotVerified =
    "Google sign-in could not be verified. Please try again.";
inline constexpr std::string_view kExchangeReplyInvalid =
    "Invalid sign-in response. Please try again.";
// Unlike most of the failures above, this one does not ask for a retry.
inline constexpr std::string_view kSignInAlreadyRunning = "Google sign-in is already in progress.";
inline constexpr std::string_view kBrowserNotOpened =
    "Could not open your browser for Google sign-in.";
inline constexpr std::string_view kSignInCancelled = "Google sign-in was cancelled.";
// The one text here that is not about Google sign-in.
inline constexpr std::string_view kInvalidSessionText = "Invalid session.";

}  // namespace orvane::account
