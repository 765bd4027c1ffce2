// The interactive page of the service's own API description. Calls go to
// the service that serves this page; the token from the login route is
// entered under "Authorize".

// The service sends its PDF documents inline, for the browser's own viewer;
// Swagger UI offers only attachments as files and would show a PDF's bytes
// as text. On this page they become a "Download file" link.
function offerDocumentsAsFiles(response) {
  const headers = response.headers || {};
  if (/^application\/pdf/i.test(headers["content-type"] || "")) {
    const disposition = headers["content-disposition"] || "";
    headers["content-disposition"] = /^\s*inline/i.test(disposition)
      ? disposition.replace(/^\s*inline/i, "attachment")
      : "attachment";
  }
  return response;
}

window.onload = function () {
  window.ui = SwaggerUIBundle({
    url: "/openapi.json",
    dom_id: "#swagger-ui",
    deepLinking: true,
    // Every operation is open for "Try it out" at once: the examples of the
    // description are filled in and work against the demo data.
    tryItOutEnabled: true,
    displayRequestDuration: true,
    // The token lives as long as the page; nothing is kept in the browser.
    persistAuthorization: false,
    presets: [SwaggerUIBundle.presets.apis],
    layout: "BaseLayout",
    responseInterceptor: offerDocumentsAsFiles,
  });
};
