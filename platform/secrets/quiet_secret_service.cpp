/*
 * Defines a SecretService subclass whose class_init replaces the three prompt vfuncs with ones
 * that fail with G_IO_ERROR_PERMISSION_DENIED. The document's status_of maps that error to
 * Status::locked, so a call that would need a prompt reports the item as locked.
 */
#include "platform/secrets/quiet_secret_service.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace {

// GObject requires the parent instance as the first member, and the parent class likewise in the
// class struct below.
struct OrvaneQuietSecretService {
  SecretService parent;
};

struct OrvaneQuietSecretServiceClass {
  SecretServiceClass parent_class;
};

constexpr char refused[] = "prompts are refused";

}  // namespace

G_DEFINE_TYPE(OrvaneQuietSecretService, orvane_quiet_secret_service, SECRET_TYPE_SERVICE)

static GVariant* refuse_prompt_sync(SecretService*, SecretPrompt*, GCancellable*,
                                    const GVariantType*, GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, refused);
  return nullptr;
}

static void refuse_prompt_async(SecretService* self, SecretPrompt*, const GVariantType*,
                                GCancellable*, GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(self, nullptr, callback, data);
  // The error reaches the callback through the task, and refuse_prompt_finish reads it back.
  g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, refused);
  g_object_unref(task);
}

static GVariant* refuse_prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
  // Always null here, with the error set from the task.
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

static void orvane_quiet_secret_service_class_init(OrvaneQuietSecretServiceClass* klass) {
  SecretServiceClass* service_class = SECRET_SERVICE_CLASS(klass);
  service_class->prompt_sync = refuse_prompt_sync;
  service_class->prompt_async = refuse_prompt_async;
  service_class->prompt_finish = refuse_prompt_finish;
}

// There is no instance state to set up.
static void orvane_quiet_secret_service_init(OrvaneQuietSecretService*) {}
