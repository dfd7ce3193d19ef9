// "Your requests": the account's support requests with their answers, newest first, by cursor.
import type { Workspace } from "../../workspace/workspace";
import { readSupportRequest, stateLabel } from "../../client/support";
import { Badge, Button, Heading, localDateTime, Notice, Panel, PanelTitle, Text } from "../../design";
import { useCursorPager } from "../../hooks/useCursorPager";


export function SupportRequests({ workspace, refreshes, refresh }: { workspace: Workspace; refreshes: number; refresh(): void }) {
  const { me, busy, reportError } = workspace;
  const pager = useCursorPager({ action: "support_page", read: readSupportRequest, owner: me?.user_id ?? null, refreshKey: refreshes, reportError });

  return (
    <Panel aria-label="Your requests">
      <PanelTitle
        title="Your requests"
        action={
          <Button variant="plain" disabled={pager.loading || busy} onClick={refresh}>
            Refresh requests
          </Button>
        }
      />
      {pager.error !== "" && <Notice tone="error">{pager.error}</Notice>}
      {pager.items.length === 0 && !pager.loading && pager.error === "" && <Text>You have no support requests yet.</Text>}
      <ul className="support-requests">
        {pager.items.map((request) => (
          <li key={request.id}>
            <article className="support-request">
              <div className="support-request-title">
                <Heading level={3}>{request.subject}</Heading>
                <Badge>{stateLabel(request.state)}</Badge>
              </div>
              <Text className="support-request-meta">{`${localDateTime(request.created_at) ?? request.created_at} · ${request.id.slice(0, 8)}`}</Text>
              <Text className="support-text">{request.message}</Text>
              {request.response !== null && (
                <div className="support-response">
                  <Heading level={4}>Support response</Heading>
                  <Text className="support-text">{request.response}</Text>
                </div>
              )}
            </article>
          </li>
        ))}
      </ul>
      {pager.loading && <Text role="status">Loading requests…</Text>}
      {pager.cursor !== null && !pager.loading && (
        <Button onClick={pager.more}>Load older requests</Button>
      )}
    </Panel>
  );
}
