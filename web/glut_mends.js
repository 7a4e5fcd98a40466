// Mends to the GLUT of Emscripten 3.1.6 (its src/library_glut.js), linked
// with --js-library, for the three faults the viewer meets there. Each keeps
// to the callback conventions of a desktop GLUT.
mergeInto(LibraryManager.library, {
  // Pointer moves: the stock handler reads the new position and then hands
  // the motion and passive-motion callbacks the one before it, so a drag's
  // trace and pick lag one event behind the pointer. This handler passes the
  // position just read. Installed before glutInit adds it as the window's
  // mousemove listener (the __postset line runs when the library loads).
  $glutMends__deps: ['$GLUT', '$Browser'],
  $glutMends__postset: 'glutMends();',
  $glutMends: function() {
    GLUT.onMousemove = function(event) {
      var lastX = Browser.mouseX;
      var lastY = Browser.mouseY;
      Browser.calculateMouseEvent(event);
      var x = Browser.mouseX;
      var y = Browser.mouseY;
      // A move that lands on the same pixel is no move, as on the desktop.
      if (x == lastX && y == lastY) return;
      if (GLUT.buttons == 0 && event.target == Module['canvas'] && GLUT.passiveMotionFunc) {
        event.preventDefault();
        GLUT.saveModifiers(event);
        {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(x, y);
      } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
        event.preventDefault();
        GLUT.saveModifiers(event);
        {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(x, y);
      }
    };
  },

  // The entry callback is missing altogether. The pointer entering the
  // canvas reports GLUT_ENTERED (1), leaving it GLUT_LEFT (0); the browser
  // sends both before the move that crosses the border, as an X server does.
  glutEntryFunc__deps: ['$GLUT', '$glutMends'],
  glutEntryFunc__sig: 'vi',
  glutEntryFunc: function(func) {
    var canvas = Module['canvas'];
    if (!GLUT.entryListeners) {
      GLUT.entryListeners = true;
      canvas.addEventListener('mouseenter', function() {
        if (GLUT.entryFunc) {{{ makeDynCall('vi', 'GLUT.entryFunc') }}}(1);
      });
      canvas.addEventListener('mouseleave', function() {
        if (GLUT.entryFunc) {{{ makeDynCall('vi', 'GLUT.entryFunc') }}}(0);
      });
    }
    GLUT.entryFunc = func;
  },

  // The window position is ignored. The page is the screen here: the canvas
  // is placed at the requested pixels from the page's top-left corner, as
  // the desktop window is from the screen's.
  glutInitWindowPosition__deps: ['$GLUT'],
  glutInitWindowPosition__sig: 'vii',
  glutInitWindowPosition: function(x, y) {
    var style = Module['canvas'].style;
    style.position = 'absolute';
    style.left = x + 'px';
    style.top = y + 'px';
  },
});
