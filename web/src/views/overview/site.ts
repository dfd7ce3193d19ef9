// The product's public web address.
export const PUBLIC_SITE = `https://${__ORVANE_WEB_DOMAIN__}`;
