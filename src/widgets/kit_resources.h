#pragma once

// The kit is a static library, so the resources it carries are not
// registered by themselves; both are safe to call more than once.

// Makes the images (the toasts' icons among them) and scripts of the
// resource file available.
void init_shell_resources();

// Registers the compiled English translation ("://Language/linguist_en.qm").
void init_translation_resources();
