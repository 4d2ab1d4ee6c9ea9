// The host's one import from the page: the main line's sleep. The page resumes it by calling
// Module.velmoraResume() once it has moved the limit (see web/machine.js).
mergeInto(LibraryManager.library, {
  velmora_web_sleep__deps: ['$Asyncify'],
  velmora_web_sleep: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['velmoraResume'] = function() {
        Module['velmoraResume'] = null;
        wakeUp();
      };
    });
  },
});
