#pragma once

#include <QByteArray>
#include <QStringList>

namespace update {

// What the program trusts is fixed when it is built. Only a test build (QUINDRELO_TEST_BUILD)
// lets the environment change it, so that the tests can serve updates signed with a throwaway
// key and answer the wizard without a person; a release build ignores these variables.

// Whether this is a test build.
bool isTestBuild();

// The Ed25519 public key update descriptions must be signed with (32 bytes): the build's, or in
// a test build QUINDRELO_UPDATE_PUBLIC_KEY (base64) when set; empty when there is none.
QByteArray trustedPublicKey();

// In a test build with an update address in the environment, the wizard's answers from
// QUINDRELO_UPDATE_WIZARD_ANSWERS ("next accept next"); otherwise none: a person answers.
QStringList scriptedWizardAnswers();

} // namespace update
